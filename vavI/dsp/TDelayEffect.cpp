/*
 * Delays a signal through one line with two taps, and feeds the moving tap back into it.
 * SetDelayTime only records the old and new positions; the next Process sees that the centres
 * differ and hands that block to Glide, which moves between them and marks the move as done. Both
 * paths end in Step, which reads the line before writing to it.
 */
#include "dsp/TDelayEffect.h"

#include <utility>

namespace TDSP {

namespace {

/// Both taps stay this many samples behind the input.
constexpr unsigned kShortestDelay = 16;

} // namespace

std::unique_ptr<TDelayEffect> TDelayEffect::Create(float sampleRate, float maxDelayMs, const std::string& name)
{
    return std::make_unique<TDelayEffect>(sampleRate, maxDelayMs, name);
}

// The two centres start equal, so the first block does not glide unless SetDelayTime has moved
// them.
TDelayEffect::TDelayEffect(float sampleRate, float maxDelayMs, const std::string& name)
    : TDSPObject(name, "TDelayEffect"),
      mSampleRate(sampleRate),
      mCentre(WholeSamples(maxDelayMs * sampleRate * (0.5f * kSecondsPerMillisecond))),
      mPreviousCentre(mCentre),
      mLine(WholeSamples(sampleRate * maxDelayMs * kSecondsPerMillisecond), sampleRate, Interpolation::Linear, "Delay")
{
}

void TDelayEffect::Reset()
{
    mLine.Reset();
    if (mFeedbackFilter)
        mFeedbackFilter->Reset();
}

void TDelayEffect::SetMix(float wet)
{
    mWetGain = wet;
    mDryGain = 1.0f - wet;
}

void TDelayEffect::SetDelayTime(float ms)
{
    mPreviousDelaySamples = std::exchange(mDelaySamples, ms * mSampleRate * kSecondsPerMillisecond);
    // Uses the depth just stored, so it must come second. At 48 kHz, 10 ms is 480 samples: the
    // centre is 240 + 16 = 256, midway in a sweep from 16 to 496.
    mPreviousCentre = std::exchange(mCentre, WholeSamples(mDelaySamples * 0.5f) + kShortestDelay);
}

void TDelayEffect::SetFeedbackFilter(std::unique_ptr<TWaveShaper> shaper)
{
    mFeedbackFilter = std::move(shaper);
}

inline float TDelayEffect::Step(float input, float fixedTap, float sweep)
{
    float movingTap = mLine.ReadSample(sweep + kShortestDelay);
    if (mFeedbackFilter)
        movingTap = mFeedbackFilter->ProcessSample(movingTap);
    // The flush keeps a dying echo from circulating as ever smaller denormals, which can be slow
    // to compute.
    mLine.WriteSample(input + FlushDenormal(movingTap * mFeedback));
    return fixedTap * mDryGain + movingTap * mWetGain;
}

void TDelayEffect::Process(const TBuffer& input, const TBuffer& modulation, TBuffer& output)
{
    if (mPreviousCentre != mCentre)
        return Glide(input, modulation, output);

    const float* in = input.GetData();
    const float* sweep = modulation.GetData();
    float* out = output.GetData();
    for (size_t i = 0; i < input.GetSize(); ++i)
        out[i] = Step(in[i], mLine.ReadWholeSample(mCentre), mDelaySamples * sweep[i]);
}

void TDelayEffect::Glide(const TBuffer& input, const TBuffer& modulation, TBuffer& output)
{
    // Taking the old values also makes the centres equal, so the following block runs without a
    // glide.
    auto centre = static_cast<float>(std::exchange(mPreviousCentre, mCentre));
    float depth = std::exchange(mPreviousDelaySamples, mDelaySamples);
    const float perSample = 1.0f / static_cast<float>(input.GetSize());
    // From 256 to 496 over 64 samples the step is 3.75. The last sample reads at 492.25, and the
    // next block goes on at 496.
    const float centreStep = (static_cast<float>(mCentre) - centre) * perSample;
    const float depthStep = (mDelaySamples - depth) * perSample;

    const float* in = input.GetData();
    const float* sweep = modulation.GetData();
    float* out = output.GetData();
    for (size_t i = 0; i < input.GetSize(); ++i, centre += centreStep, depth += depthStep)
        out[i] = Step(in[i], mLine.ReadSample(centre), depth * sweep[i]);
}

} // namespace TDSP
