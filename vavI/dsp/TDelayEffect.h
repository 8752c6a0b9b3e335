#pragma once

#include "dsp/TDelay.h"
#include "dsp/TWaveShaper.h"

namespace TDSP {

/// The heart of chorus and flanger: a moving tap (wet) that sweeps past a fixed one (dry), with feedback. The input
/// reaches the output only through the line.
class TDelayEffect : public TDSPObject {
public:
    static std::unique_ptr<TDelayEffect> Create(float sampleRate, float maxDelayMs, const std::string& name = {});

    TDelayEffect(float sampleRate, float maxDelayMs, const std::string& name = {});

    void Reset() override;

    void SetMix(float wet);
    void SetFeedback(float value) { mFeedback = value; }
    /// Sets the depth of the sweep and puts the fixed tap in its middle. Both glide there over the next block.
    void SetDelayTime(float ms);
    /// The shaper, or none, that the moving tap passes through. The previous one is deleted.
    void SetFeedbackFilter(std::unique_ptr<TWaveShaper> shaper);

    /// The modulation runs from 0 to 1. The output may be the input.
    void Process(const TBuffer& input, const TBuffer& modulation, TBuffer& output);

private:
    void Glide(const TBuffer& input, const TBuffer& modulation, TBuffer& output);
    float Step(float input, float fixedTap, float sweep);

    float mSampleRate;
    float mDryGain = 1.0f;
    float mWetGain = 0.0f;
    float mFeedback = 0.0f;
    float mDelaySamples = 0.0f;
    float mPreviousDelaySamples = 0.0f;
    unsigned mCentre;
    unsigned mPreviousCentre;
    TDelay mLine;
    std::unique_ptr<TWaveShaper> mFeedbackFilter;
};

} // namespace TDSP
