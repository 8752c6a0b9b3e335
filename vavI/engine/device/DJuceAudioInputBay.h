#pragma once

#include "engine/DAudioPort.h"
#include "engine/DBay.h"

namespace marrowfen {

/// Publishes what the audio device captured on "JuceAudioinput1" and "JuceAudioinput2". A single channel feeds both.
class DJuceAudioInputBay : public DBay {
public:
    explicit DJuceAudioInputBay(std::string_view name);
    ~DJuceAudioInputBay() override;

    /// Any thread may change these two.
    void SetFirstChannel(int channel) { mFirstChannel = channel; }
    void SetStereo(bool stereo) { mStereo = stereo; }

    /// Captures the chosen channels for the next block. Throws when `frames` is more than the graph was set up for.
    void SetAudioData(const float* const* inputs, int inputCount, int frames);

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    void OnSuspend() override { PublishSilence(); }

private:
    void PublishSilence();

    DAudioPort mExport1{"JuceAudioinput1", PortDirection::Export};
    DAudioPort mExport2{"JuceAudioinput2", PortDirection::Export};
    std::unique_ptr<TDSP::TBuffer> mBuffer1;
    std::unique_ptr<TDSP::TBuffer> mBuffer2;
    int mFrameCount = 0;
    int mBlockFrames = 0;
    int mCapturedChannels = 0; // Of the block that waits to be published.
    std::atomic<int> mFirstChannel = 0;
    std::atomic<bool> mStereo = true;
};

} // namespace marrowfen
