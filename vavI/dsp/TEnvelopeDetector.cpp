#include "dsp/TEnvelopeDetector.h"

#include "dsp/SampleMath.h"

namespace TDSP {

namespace {

/// The slow level has a time constant of 2.5 s.
constexpr float kSlowRatePerSecond = 0.4f;

constexpr auto kMagnitude = [](float x) { return std::fabs(x); };
constexpr auto kSquare = [](float x) { return x * x; };
constexpr auto kTheLevelItself = [](float level) { return level; };

float Coefficient(float ms, float sampleRate)
{
    return (1.0f / (ms * kSecondsPerMillisecond)) * (1.0f / sampleRate);
}

} // namespace

std::unique_ptr<TEnvelopeDetector> TEnvelopeDetector::Create(float attackMs, float releaseMs, float thresholdDb,
                                                             const std::string& name)
{
    return std::make_unique<TEnvelopeDetector>(attackMs, releaseMs, thresholdDb, name);
}

TEnvelopeDetector::TEnvelopeDetector(float attackMs, float releaseMs, float thresholdDb, const std::string& name)
    : TDSPObject(name), mAttackMs(attackMs), mReleaseMs(releaseMs), mThreshold(DecibelsToGain(thresholdDb))
{
}

void TEnvelopeDetector::SetThreshold(float decibels)
{
    mThreshold = DecibelsToGain(decibels);
}

// Every law rises toward the level; they differ in what the level is, and in the floor that they fall toward.
template <typename Level, typename Floor>
void TEnvelopeDetector::Follow(const TBuffer& input, TBuffer& output, Level levelOf, Floor floorOf)
{
    const float attack = Coefficient(mAttackMs, input.GetSampleRate());
    const float release = Coefficient(mReleaseMs, input.GetSampleRate());
    const float* in = input.GetData();
    float* out = output.GetData();
    float envelope = mEnvelope;
    for (size_t i = 0; i < input.GetSize(); ++i) {
        const float level = levelOf(in[i]);
        const float floor = floorOf(level);
        envelope += level > envelope ? (level - envelope) * attack : (floor - envelope) * release;
        out[i] = envelope;
    }
    mEnvelope = FlushDenormal(envelope);
}

void TEnvelopeDetector::ProcessPeak(const TBuffer& input, TBuffer& output)
{
    Follow(input, output, kMagnitude, kTheLevelItself);
}

void TEnvelopeDetector::ProcessPower(const TBuffer& input, TBuffer& output)
{
    Follow(input, output, kSquare, kTheLevelItself);
}

void TEnvelopeDetector::ProcessToThreshold(const TBuffer& input, TBuffer& output)
{
    Follow(input, output, kMagnitude, [threshold = mThreshold](float) { return threshold; });
}

void TEnvelopeDetector::ProcessAdaptive(const TBuffer& input, TBuffer& output)
{
    const float rate = (1.0f / input.GetSampleRate()) * kSlowRatePerSecond;
    float slowLevel = mSlowLevel;
    Follow(input, output, kMagnitude, [&slowLevel, rate, threshold = mThreshold](float level) {
        slowLevel += ((level > slowLevel ? level : threshold) - slowLevel) * rate;
        return slowLevel;
    });
    mSlowLevel = FlushDenormal(slowLevel);
}

} // namespace TDSP
