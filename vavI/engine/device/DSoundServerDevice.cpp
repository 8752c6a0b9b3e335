/*
 * Keeps one buffer per channel and converts between these and interleaved frames. After
 * MakeChannels, a period passes through TakeInput, CallBack and GiveOutput in that order.
 */
#include "engine/device/DSoundServerDevice.h"

#include "foundation/DException.h"

namespace marrowfen {

DSoundServerDevice::DSoundServerDevice(std::string name) : mName(std::move(name)) {}

std::vector<std::string> DSoundServerDevice::InputChannelNames() const
{
    return {"channel 1", "channel 2"};
}

std::vector<std::string> DSoundServerDevice::OutputChannelNames() const
{
    return InputChannelNames();
}

std::vector<int> DSoundServerDevice::BufferSizes() const
{
    return {64, 128, 256, 512, 1024, 2048, 4096};
}

int DSoundServerDevice::DefaultBufferSize() const
{
    return 512;
}

void DSoundServerDevice::Fail(const std::string& reason) const
{
    throw DException("The audio device \"" + mName + "\" could not be opened: " + reason);
}

void DSoundServerDevice::MakeChannels(int period)
{
    // This does not set mPeriod, while the copying loops run up to mPeriod, so mPeriod must not
    // exceed the period given here.
    mInputs.assign(kChannels, std::vector<float>(static_cast<size_t>(period)));
    mOutputs.assign(kChannels, std::vector<float>(static_cast<size_t>(period)));
    mInputPointers.clear();
    mOutputPointers.clear();
    // The pointers are taken after both assigns, which can move the samples, and they hold until
    // the next MakeChannels.
    for (int channel = 0; channel < kChannels; ++channel) {
        mInputPointers.push_back(mInputs[channel].data());
        mOutputPointers.push_back(mOutputs[channel].data());
    }
}

void DSoundServerDevice::TakeInput(const float* interleaved)
{
    // Frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
    for (int frame = 0; frame < mPeriod; ++frame)
        for (int channel = 0; channel < kChannels; ++channel)
            mInputs[channel][frame] = interleaved[frame * kChannels + channel];
}

void DSoundServerDevice::CallBack(DAudioDeviceCallback& callback)
{
    callback.audioDeviceIOCallback(mInputPointers.data(), kChannels, mOutputPointers.data(), kChannels, mPeriod);
}

void DSoundServerDevice::GiveOutput(float* interleaved) const
{
    // The same index rule as in TakeInput, in the other direction.
    for (int frame = 0; frame < mPeriod; ++frame)
        for (int channel = 0; channel < kChannels; ++channel)
            interleaved[frame * kChannels + channel] = mOutputs[channel][frame];
}

} // namespace marrowfen
