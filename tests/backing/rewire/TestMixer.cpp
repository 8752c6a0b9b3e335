// A mixer library whose devices do what a test tells them.

#include "TestMixer.h"

#include <algorithm>
#include <stdexcept>

using namespace marrowfen;
using test::TestDevice;

namespace {

constexpr int kEventCapacity = 4;

int32_t Result(bool succeeded)
{
    return succeeded ? kReWireSuccess : 0;
}

// A handle is the address of an element of the test's device vector, so it holds only while that
// vector isn't resized.
TestDevice& DeviceOf(ReWireHandle handle)
{
    return *static_cast<TestDevice*>(handle);
}

} // namespace

extern "C" {

// The test sets this through dlsym, which finds it by its plain name thanks to the C linkage. It
// must be set before any function below is called, as none checks for null.
test::TestMixer* testMixer = nullptr;

int32_t RWM2OpenImp(int32_t version, const ReWireOpenInfo* info)
{
    // Opening needs the expected version and a rate of 44100 as well as the test's consent, so a
    // wrong open call shows up as a refusal.
    testMixer->isOpen = testMixer->opens && version == kReWireVersion && info->audio.sampleRate == 44100;
    return Result(testMixer->isOpen);
}

int32_t RWM2GetDeviceCountImp(int32_t* count)
{
    *count = static_cast<int32_t>(testMixer->devices.size());
    return kReWireSuccess;
}

int32_t RWM2GetDeviceInfoImp(int32_t index, ReWireDeviceInfo* info)
{
    const TestDevice& device = testMixer->devices.at(index);
    device.name.copy(info->name, sizeof info->name);
    info->channelCount = device.channels;
    info->outputEventCount = kEventCapacity;
    for (int channel = 0; channel < device.channels; ++channel)
        info->usedChannels.Add(channel);
    return kReWireSuccess;
}

int32_t RWM2OpenDeviceImp(int32_t index, ReWireHandle* handle)
{
    TestDevice& device = testMixer->devices.at(index);
    *handle = &device;
    // The handle is filled in even on a refusal; only the result tells the caller that the device
    // didn't open.
    device.isOpen = device.opens;
    return Result(device.isOpen);
}

int32_t RWM2DriveAudioImp(ReWireHandle handle, const ReWireDriveInput* input, ReWireDriveOutput* output)
{
    TestDevice& device = DeviceOf(handle);
    // Throws before anything is counted or recorded, so a failed block leaves blocks, lastInput
    // and the queued events as they were.
    if (device.throws)
        throw std::runtime_error("the device has failed");
    ++device.blocks;
    // A shallow copy: its numbers stay good after the block, but the channel pointers are not to
    // be followed then.
    device.lastInput = *input;

    output->events.count = std::min<uint32_t>(device.events.size(), output->events.capacity);
    std::copy_n(device.events.begin(), output->events.count, output->events.events);
    // The list is emptied whole, so an event is handed out in one block at most.
    device.events.clear();

    for (int channel = 0; channel < device.channels; ++channel) {
        if (input->playMode != ReWirePlayMode::Stopped && input->requestedChannels.Has(channel)) {
            // Every channel gets its own level, so a test can tell from a sum which channels went
            // in: a level of 0.01 gives 0.01, 0.02, 0.03 and so on. Channels that weren't
            // requested stay untouched and unreported.
            std::fill_n(input->channels[channel], input->frames, device.level * static_cast<float>(channel + 1));
            output->renderedChannels.Add(channel);
        }
    }
    return kReWireSuccess;
}

int32_t RWM2IdleImp()
{
    ++testMixer->idleCalls;
    return kReWireSuccess;
}

int32_t RWM2IsCloseDeviceOKImp(ReWireHandle handle, int32_t* mayClose)
{
    *mayClose = DeviceOf(handle).mayClose;
    return kReWireSuccess;
}

int32_t RWM2CloseDeviceImp(ReWireHandle handle)
{
    // Closes whatever mayClose says; asking first is up to the caller.
    DeviceOf(handle).isOpen = false;
    return kReWireSuccess;
}

int32_t RWM2IsCloseOKImp(int32_t* mayClose)
{
    *mayClose = std::all_of(testMixer->devices.begin(), testMixer->devices.end(),
                            [](const TestDevice& device) { return device.mayClose; });
    return kReWireSuccess;
}

int32_t RWM2CloseImp()
{
    testMixer->isOpen = false;
    return kReWireSuccess;
}

} // extern "C"
