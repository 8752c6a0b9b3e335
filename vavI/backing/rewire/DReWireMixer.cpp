/*
 * Runs the ReWire mixer library: opens it and its devices, drives them block by block and closes
 * them again. Open loads the library, opens each device, makes the shared buffers and starts a
 * thread that calls the library's idle function. For each block the caller pairs BeginBlock with
 * EndBlock and calls Drive between them, reading the results before driving the next device.
 * mRunning and mDriveLock keep blocks apart from changes to the buffers and from closing, while
 * mLifeLock orders opening and closing.
 */
#include "backing/rewire/DReWireMixer.h"

#include "dsp/TBuffer.h"
#include "engine/DEngineSettings.h"
#include "foundation/DThread.h"

#include <algorithm>
#include <cstring>

namespace marrowfen {

namespace {

constexpr size_t kInputEventCapacity = 1000;
constexpr int64_t kIdleMicroseconds = 75000;
constexpr int64_t kIdleExitMicroseconds = 5000000;
constexpr char kDeviceFailed[] = "ReWire Device failed to open";

// The list points into the vector, so it has to be made anew after the vector is resized.
ReWireEventList EmptyListIn(std::vector<ReWireEvent>& events)
{
    return {.capacity = static_cast<uint32_t>(events.size()), .events = events.data()};
}

/// The library is someone else's code: whatever it throws counts as a failed call.
template <class Function, class... Arguments>
bool Succeeds(Function function, Arguments... arguments)
{
    try {
        return function(arguments...) == kReWireSuccess;
    } catch (...) {
        return false;
    }
}

} // namespace

DReWireMixer& DReWireMixer::Instance()
{
    static DReWireMixer mixer;
    return mixer;
}

DReWireMixer::DReWireMixer() = default;

DReWireMixer::~DReWireMixer()
{
    StopDriving();
}

void DReWireMixer::Open(int maxFrames, const std::string& library)
{
    const DScopedLock guard(mLifeLock);
    // Close gives true when nothing is loaded. It takes mLifeLock again, so that lock has to be
    // recursive.
    if (mRunning || !Close())
        return;

    try {
        std::vector<std::string> names(OpenLibrary(maxFrames, library));
        // A device that fails still gets an entry, so positions in mDevices and the names match
        // the library's own indexes.
        for (int index = 0; index < std::ssize(names); ++index)
            mDevices.push_back(OpenDevice(index, names[index]));
        MakeBlocks(maxFrames);
        mNames.Set(std::move(names));
    } catch (...) {
        DException::Log(DException::FromCurrent());
        mAvailable = false;
        return Forget();
    }

    mAvailable = true;
    // Set once the buffers are ready, as BeginBlock may succeed from then on, and before the
    // thread starts, whose loop would otherwise end at once.
    mRunning = true;
    mIdleThread = std::make_unique<DThread>("rewire", [this] { IdleThread(); });
}

/// Gives the number of devices.
int DReWireMixer::OpenLibrary(int maxFrames, const std::string& library)
{
    mLibrary = DReWireLibrary::Load(library);
    if (!mLibrary)
        throw DCriticalReWireException("REWIRE FAILED TO LOAD");

    const ReWireOpenInfo info{.audio = {.sampleRate = static_cast<int32_t>(kEngineSampleRate), .maxFrames = maxFrames}};
    if (!Succeeds(mLibrary->open, kReWireVersion, &info))
        throw DCriticalReWireException("REWIRE FAILED TO OPEN");

    int32_t count = 0;
    if (!Succeeds(mLibrary->getDeviceCount, &count) || count < 0) {
        // The library is open by now, so it is closed before the exception leaves.
        Succeeds(mLibrary->close);
        throw DCriticalReWireException("REWIRE FAILED WITH ERROR");
    }
    return count;
}

DReWireMixer::Device DReWireMixer::OpenDevice(int index, std::string& name)
{
    ReWireDeviceInfo info;
    if (!Succeeds(mLibrary->getDeviceInfo, index, &info)) {
        DException::Log(DReWireDeviceOpenException(kDeviceFailed));
        return {};
    }

    // The length is bounded because a name may fill its field without a closing zero.
    name.assign(info.name, strnlen(info.name, sizeof info.name));
    Device device;
    if (!Succeeds(mLibrary->openDevice, index, &device.handle)) {
        DException::Log(DReWireDeviceOpenException(kDeviceFailed + (": " + name)));
        // The error text stands in for the name in DeviceNames, cut to the length of a ReWire
        // name. The null handle returned below makes Drive refuse the device.
        name = ("ERROR: " + name).substr(0, kReWireNameBytes);
        return {};
    }

    // The count comes from the library and later decides how many entries of mInput.channels are
    // filled, so it is kept within range.
    device.channelCount = std::clamp(info.channelCount, 0, kReWireChannels);
    device.eventCount = info.outputEventCount;
    for (int channel = 0; channel < device.channelCount; ++channel)
        if (info.usedChannels.Has(channel))
            device.channels.Add(channel);
    return device;
}

void DReWireMixer::MakeBlocks(int maxFrames)
{
    int channelCount = 0;
    int eventCount = 0;
    // The devices share one set of buffers, sized for the largest: with 2 and 16 channels, 16 are
    // made.
    for (const Device& device : mDevices) {
        channelCount = std::max(channelCount, device.channelCount);
        eventCount = std::max(eventCount, device.eventCount);
    }
    mInputEvents.resize(kInputEventCapacity);
    mOutputEvents.resize(eventCount);
    // Has to come before MakeChannels, since it would wipe the channel pointers stored there.
    mInput = {.events = EmptyListIn(mInputEvents)};
    MakeChannels(channelCount, std::max<int>(maxFrames, mChannelFrames));
}

void DReWireMixer::MakeChannels(int count, int frames)
{
    const DScopedLock guard(mDriveLock);
    mChannels.resize(count);
    for (int channel = 0; channel < count; ++channel) {
        mChannels[channel] = TDSP::TBuffer::Create(frames, kEngineSampleRate);
        mInput.channels[channel] = mChannels[channel]->GetData();
    }
    mChannelFrames = frames;
}

void DReWireMixer::Reserve(int maxFrames)
{
    // Before Open there are no channels to make, but the size is still recorded in mChannelFrames,
    // and MakeBlocks takes it into account.
    if (maxFrames <= mChannelFrames)
        return;
    const DScopedLock guard(mLifeLock);
    MakeChannels(ChannelCount(), maxFrames);
}

void DReWireMixer::IdleThread()
{
    while (mRunning) {
        Succeeds(mLibrary->idle);
        // StopDriving signals this, so the thread need not sit out the whole wait before it sees
        // that mRunning is false.
        mIdleWake.WaitFor(kIdleMicroseconds);
    }
}

bool DReWireMixer::CanClose()
{
    const DScopedLock guard(mLifeLock);
    return !mLibrary || LibraryMayClose();
}

bool DReWireMixer::LibraryMayClose()
{
    int32_t mayClose = 0;
    return Succeeds(mLibrary->isCloseOK, &mayClose) && mayClose;
}

bool DReWireMixer::Close()
{
    const DScopedLock guard(mLifeLock);
    if (!mLibrary)
        return true;

    // Blocks are stopped first, so no device is driven while it is being closed. A refusal further
    // down leaves the library loaded and the mixer stopped, and a later call goes through the
    // steps again.
    StopDriving();
    CloseDevices();
    // The library cannot be unloaded under a thread that is still inside it.
    if (mIdleThread && mIdleThread->WaitForExit(kIdleExitMicroseconds) != DThread::kExited)
        return false;
    mIdleThread.reset();

    if (!LibraryMayClose() || !Succeeds(mLibrary->close))
        return false;
    Forget();
    return true;
}

void DReWireMixer::StopDriving()
{
    mRunning = false;
    mIdleWake.Signal();
    // Taken only to wait for a block in progress. A block that gets the lock afterwards finds
    // mRunning false.
    const DScopedLock blockInProgress(mDriveLock);
}

void DReWireMixer::CloseDevices()
{
    for (Device& device : mDevices) {
        int32_t mayClose = 0;
        // The handle is cleared only when the device has closed, so a repeated Close asks again
        // just for those still open.
        if (device.handle && Succeeds(mLibrary->isCloseDeviceOK, device.handle, &mayClose) && mayClose &&
            Succeeds(mLibrary->closeDevice, device.handle))
            device.handle = nullptr;
    }
}

void DReWireMixer::Forget()
{
    mNames.Set({});
    mDevices.clear();
    mChannels.clear();
    mInputEvents = {};
    mOutputEvents = {};
    // Unloads the library's code, so the idle thread must have ended by now.
    mLibrary.reset();
}

bool DReWireMixer::BeginBlock(int frames)
{
    if (!mRunning || !mDriveLock.TryLock())
        return false;
    // Asked again under the lock, because StopDriving may have run since the first test. A block
    // larger than the buffers is refused until Reserve has made room.
    if (mRunning && frames <= mChannelFrames)
        return true;
    EndBlock();
    return false;
}

bool DReWireMixer::Drive(int index, bool wantsAudio)
{
    if (index >= DeviceCount() || !mDevices[index].handle)
        return false;
    const Device& device = mDevices[index];
    // A caller that wants no audio still gets the device's events; only the set of requested
    // channels is empty.
    mInput.requestedChannels = wantsAudio ? device.channels : ReWireChannelSet();
    // Clears the results of the device driven before.
    mOutput = {.events = EmptyListIn(mOutputEvents)};
    mLibrary->driveAudio(device.handle, &mInput, &mOutput);
    return true;
}

std::span<const ReWireEvent> DReWireMixer::Events() const
{
    // The count is set by the library and may exceed the room it was given: 300 reported events
    // with room for 256 give 256.
    return {mOutputEvents.data(), std::min<size_t>(mOutput.events.count, mOutputEvents.size())};
}

const TDSP::TBuffer* DReWireMixer::RenderedChannel(int channel) const
{
    return mOutput.renderedChannels.Has(channel) ? mChannels[channel].get() : nullptr;
}

} // namespace marrowfen
