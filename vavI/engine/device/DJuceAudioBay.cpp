// Choosing, opening and closing the device.

#include "engine/device/DJuceAudioBay.h"

#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>
#include <optional>
#include <span>

namespace marrowfen {

namespace {

constexpr int kSmallestOfferedSize = 128;
constexpr int kLargestOfferedSize = 4096;
/// A JACK server may run at up to 8192 frames; beyond that the graph runs blocks of this size within each callback.
constexpr int kLargestGraphFrames = 8192;

// How many of the looper bay's checks, ten to the second, may pass without a callback. A device that has said that it
// stopped gets only the time to change its routing; one that says nothing, as when ALSA loses its card, gets longer.
constexpr int kPatienceWhenStopped = 3;
constexpr int kPatienceWhenSilent = 50;

/// A channel left over at the end has no partner, and is named alone: it feeds both sides.
std::vector<std::string> ListInPairs(const std::vector<std::string>& names)
{
    std::vector<std::string> pairs;
    for (size_t index = 0; index < names.size(); index += 2)
        pairs.push_back(index + 1 < names.size() ? names[index] + " & " + names[index + 1] : names[index]);
    return pairs;
}

/// A sound server lists what an output plays as ports of the card too, and the output's come first. Recording them
/// would feed the program's own output back into its input.
bool IsMonitorOfAnOutput(const std::string& channel)
{
    return channel.starts_with("monitor_");
}

} // namespace

DJuceAudioBay::BufferSizeChain DJuceAudioBay::BufferSizeChain::From(const std::vector<int>& deviceSizes)
{
    BufferSizeChain chain{.sizes = {}, .minimum = kLargestOfferedSize, .maximum = kSmallestOfferedSize};
    for (const int size : deviceSizes) {
        const int divisor = chain.sizes.empty() ? kSmallestOfferedSize : chain.sizes.back();
        if (size < kSmallestOfferedSize || size % divisor != 0)
            continue;
        if (size > kLargestOfferedSize)
            break;
        chain.minimum = std::min(chain.minimum, size);
        chain.maximum = std::max(chain.maximum, size);
        chain.sizes.push_back(size);
    }
    return chain;
}

DJuceAudioBay::DJuceAudioBay(std::string_view name) : DDriverBay(name)
{
    AddPort(mOutput1);
    AddPort(mOutput2);
}

DJuceAudioBay::~DJuceAudioBay()
{
    LeaveEngine();
    Close();
}

void DJuceAudioBay::Setup()
{
    const DScopedLock lock(mLock);
    DebugLog("JUCE AUDIO BAY SETUP\n");
    Close();
    mDeviceChosen = false;

    mDeviceList.reset();
    mDeviceList = std::make_unique<DAudioDeviceList>();
    mDevice.names = mDeviceList->Names();
    for (const std::string& name : mDevice.names)
        DebugLog("APPLE COREAUDIO %s\n", name);
    if (mDevice.names.empty())
        throw DException("no juce devices");
}

bool DJuceAudioBay::SelectDeviceByName(std::string_view name)
{
    const DScopedLock lock(mLock);
    if (mDevice.names.empty())
        return false;
    if (const auto found = std::ranges::find(mDevice.names, name); found != mDevice.names.end())
        SetDevice(static_cast<int>(found - mDevice.names.begin()));
    else
        OpenFirstDefault();
    return true;
}

void DJuceAudioBay::OpenFirstDefault()
{
    std::optional<DException> firstError;
    for (const int index : mDeviceList->Defaults()) {
        try {
            return SetDevice(index);
        } catch (const DException& error) {
            if (!firstError)
                firstError = error;
        }
    }
    throw firstError.value();
}

void DJuceAudioBay::SetDevice(int index)
{
    const DScopedLock lock(mLock);
    if (index < 0 || index >= static_cast<int>(mDevice.names.size()))
        throw DException("There is no audio device number " + std::to_string(index) + ".");
    const bool wasRunning = mRunning;
    Close();

    mDevice.index = index;
    mDevice.name = mDevice.names[index];
    mDeviceChosen = true;
    DebugLog("JUCE AUDIO BAY SET DEVICE device = %s\n", mDevice.name);

    auto device = mDeviceList->Create(index);
    mSoundServer = device->IsSoundServer();
    ChooseBufferSizes(*device);
    ChooseFirstChannels(*device);
    Open(std::move(device));
    if (wasRunning)
        Run();
}

void DJuceAudioBay::ChooseBufferSizes(const DAudioDevice& device)
{
    const auto chain = BufferSizeChain::From(device.BufferSizes());
    const int preferred = std::max(device.DefaultBufferSize(), chain.minimum);
    mDevice.bufferSizes = chain.sizes;
    mMinimumBufferSize = chain.minimum;
    mMaximumBufferSize = chain.maximum;
    mSizeChoosable = device.TakesTheBufferSizeAskedFor();
    if (mBufferSize == 0)
        mBufferSize = preferred;
    DebugLog("JUCE AUDIO BAY: Buffer sizes min:%ld max:%ld pref:%ld \n", chain.minimum, chain.maximum, preferred);
}

void DJuceAudioBay::ChooseFirstChannels(const DAudioDevice& device)
{
    mDeviceInputs = device.InputChannelNames();
    BuildInputChannelList();
    if (mDevice.inputChannels.empty())
        throw DException("InputList has zero items.");
    SetInputChannel(FirstCaptureInput());

    mDeviceOutputs = device.OutputChannelNames();
    BuildOutputChannelList();
    if (mDevice.outputChannels.empty())
        throw DException("OutputList has zero items.");
    SetOutputChannel(0);
}

int DJuceAudioBay::FirstCaptureInput() const
{
    const size_t width = mDevice.stereoInput ? 2 : 1;
    const std::span<const std::string> channels(mDeviceInputs);
    for (size_t first = 0; first < channels.size(); first += width) {
        if (std::ranges::none_of(channels.subspan(first, std::min(width, channels.size() - first)),
                                 IsMonitorOfAnOutput))
            return static_cast<int>(first / width);
    }
    return 0;
}

void DJuceAudioBay::BuildInputChannelList()
{
    DebugLog("JUCE AUDIO BAY: populating input channel list\n");
    mDevice.inputChannels = mDevice.stereoInput ? ListInPairs(mDeviceInputs) : mDeviceInputs;
    for (const std::string& entry : mDevice.inputChannels)
        DebugLog("JUCE AUDIO BAY: input channel = %s\n", entry);
}

void DJuceAudioBay::BuildOutputChannelList()
{
    DebugLog("JUCE AUDIO BAY: populating output channel list\n");
    mDevice.outputChannels = ListInPairs(mDeviceOutputs);
    for (const std::string& entry : mDevice.outputChannels)
        DebugLog("JUCE AUDIO BAY: output channel = %s\n", entry);
}

void DJuceAudioBay::Open(std::unique_ptr<DAudioDevice> device)
{
    try {
        device->Open(kEngineSampleRate, mBufferSize);
    } catch (const DException& error) {
        DException::Log(error);
        throw;
    }
    mAskedFrames = mBufferSize;
    mDeviceFrames = device->CurrentBufferSize();
    mRunningFrames = mDeviceFrames.load();
    mGraphFrames = FrameCount();
    mBlockFrames = mDeviceFrames > 0 ? std::min(mDeviceFrames.load(), mGraphFrames.load()) : mGraphFrames.load();
    ReadLatencies(*device);
    DebugLog("JUCE AUDIO BAY: inputlatency = %ld  outputlatency = %ld\n", mInputLatency.load(), mOutputLatency.load());
    DebugLog("JUCE AUDIO BAY: blocks of %ld frames\n", mBlockFrames.load());

    mReblocker.Prepare(mGraphFrames, mDeviceFrames, static_cast<int>(mDeviceInputs.size()),
                       static_cast<int>(mDeviceOutputs.size()));
    mCallbackFrames = 0;
    mCallbackDevice = device.get();
    mOpenDevice = std::move(device);
}

void DJuceAudioBay::ReadLatencies(DAudioDevice& device)
{
    mInputLatency = device.InputLatency();
    mOutputLatency = device.OutputLatency();
}

void DJuceAudioBay::Close()
{
    mRunning = false;
    mDeviceLost = false;
    mCallbackDevice = nullptr;
    mOpenDevice.reset();
}

void DJuceAudioBay::Run()
{
    const DScopedLock lock(mLock);
    if (mRunning)
        return;
    if (!mDeviceChosen)
        throw DException("No audio device has been chosen.");
    if (mOpenDevice && (mAskedFrames != mBufferSize || !mOpenDevice->IsOpen()))
        Close();
    if (mOpenDevice)
        Resume();
    else
        Open(mDeviceList->Create(mDevice.index));

    mSilentChecks = 0;
    mRefusalReported = false;
    mRacing = false;
    mRunning = true;
    ScopeGuard close([&] { Close(); });
    mOpenDevice->Start(*this);
    close.Dismiss();
}

/// The device has kept running while Stop left it open, and its server may have changed its size meanwhile: the
/// first callback finds out, as after opening.
void DJuceAudioBay::Resume()
{
    ReadLatencies(*mOpenDevice);
    mCallbackFrames = 0;
}

/// A stop for a mix-down or an export keeps the device open: closing a JACK client waits on the server and on the
/// client's own threads, and opening it again would replace the connections that the musician made in a patchbay.
void DJuceAudioBay::Stop()
{
    const DScopedLock lock(mLock);
    if (!mRunning)
        return;
    if (mDeviceLost)
        return Close();
    mRunning = false;
    mOpenDevice->Stop();
}

bool DJuceAudioBay::HasLostDevice()
{
    const DScopedLock lock(mLock);
    const uint64_t mark = mCallbackMark;
    const bool alive = mark != mLastCallbackMark || mark % 2 != 0;
    mLastCallbackMark = mark;
    mSilentChecks = alive || !mRunning ? 0 : mSilentChecks + 1;
    mDeviceLost =
        (mRunning && mRacing) || mSilentChecks > (mDeviceStopped ? kPatienceWhenStopped : kPatienceWhenSilent);
    return mDeviceLost;
}

int DJuceAudioBay::FrameCount(int* minimum, int* maximum) const
{
    if (minimum)
        *minimum = mMinimumBufferSize;
    if (maximum)
        *maximum = mMaximumBufferSize;
    return std::clamp(std::max(mBufferSize.load(), mDeviceFrames.load()), 1, kLargestGraphFrames);
}

void DJuceAudioBay::SetFrameCount(int frames)
{
    const DScopedLock lock(mLock);
    if (!mRunning)
        mBufferSize = std::max(frames, 0);
}

int DJuceAudioBay::InputLatency() const
{
    return mInputLatency;
}

int DJuceAudioBay::OutputLatency() const
{
    return mOutputLatency + (mReblocking ? mReblocker.Latency() : 0);
}

void DJuceAudioBay::SetStereoInput(bool stereo)
{
    const DScopedLock lock(mLock);
    if (stereo == mDevice.stereoInput)
        return;
    mDevice.stereoInput = stereo;
    mInputBay.SetStereo(stereo);
    BuildInputChannelList();
    SetInputChannel(stereo ? mDevice.inputChannel / 2 : mDevice.inputChannel * 2);
}

void DJuceAudioBay::SetInputChannel(int index)
{
    const DScopedLock lock(mLock);
    mDevice.inputChannel = index;
    mInputBay.SetFirstChannel(mDevice.stereoInput ? index * 2 : index);
}

void DJuceAudioBay::SetOutputChannel(int pair)
{
    mOutputChannel = pair * 2;
}

} // namespace marrowfen
