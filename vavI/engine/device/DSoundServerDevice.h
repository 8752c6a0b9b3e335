#pragma once

#include "engine/device/DAudioDevice.h"

#include <atomic>
#include <string>
#include <vector>

namespace marrowfen {

/// A sound server's stereo playback and record streams, which the server gives any period that is asked for. What
/// differs is how each kind of server is spoken to, and how the round trip through it is measured.
class DSoundServerDevice : public DAudioDevice {
public:
    static constexpr int kChannels = 2;

    std::vector<std::string> InputChannelNames() const override;
    std::vector<std::string> OutputChannelNames() const override;
    std::vector<int> BufferSizes() const override;
    int DefaultBufferSize() const override;
    bool TakesTheBufferSizeAskedFor() const override { return true; }
    bool IsSoundServer() const override { return true; }

    int CurrentBufferSize() const override { return mPeriod; }
    int InputLatency() const override { return mInputLatency; }
    int OutputLatency() const override { return mOutputLatency; }

protected:
    /// `name` is the user's.
    explicit DSoundServerDevice(std::string name);

    [[noreturn]] void Fail(const std::string& reason) const;

    /// Makes the engine's channels for periods of that many frames.
    void MakeChannels(int period);
    /// Hands the engine a period: what came in, read from the device's interleaved frames, and what it gives back to
    /// be written out, interleaved the same way.
    void TakeInput(const float* interleaved);
    void CallBack(DAudioDeviceCallback& callback);
    void GiveOutput(float* interleaved) const;

    const std::string mName;
    std::atomic<int> mPeriod = 0;
    std::atomic<int> mInputLatency = 0;
    std::atomic<int> mOutputLatency = 0;

private:
    // The device's thread's.
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<const float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

} // namespace marrowfen
