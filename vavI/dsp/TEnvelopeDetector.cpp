/*
 * Turns a signal into an envelope that closes a fixed share of its distance to a target with each
 * sample. The laws differ only in the two functions they give to Follow: what counts as the level,
 * and which floor to fall toward. They all continue the same mEnvelope, so switching laws between
 * blocks carries the envelope over. ToThresholdSome repeats one law's arithmetic for several
 * detectors, and must change whenever Follow does.
 */
#include "dsp/TEnvelopeDetector.h"

#include "dsp/SampleMath.h"

#include <array>

namespace TDSP {

namespace {

/// The slow level has a time constant of 2.5 s.
constexpr float kSlowRatePerSecond = 0.4f;

constexpr auto kMagnitude = [](float x) { return std::fabs(x); };
constexpr auto kSquare = [](float x) { return x * x; };
constexpr auto kTheLevelItself = [](float level) { return level; };

// The share of the distance closed per sample: 10 ms at 48 kHz is 480 samples, so 1/480. The time
// must be longer than one sample, or the share exceeds 1 and each step overshoots.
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
        // Read before out[i] is written, which lets the input and output be one buffer.
        const float level = levelOf(in[i]);
        const float floor = floorOf(level);
        // From 0.5, a level of 1 with an attack of 0.1 gives 0.55; a level and floor of 0.2 with a
        // release of 0.01 give 0.497.
        envelope = Approach(envelope, level, floor, attack, release);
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
    // The result stays a square: no root is taken, so a steady 0.5 settles at 0.25.
    Follow(input, output, kSquare, kTheLevelItself);
}

void TEnvelopeDetector::ProcessToThreshold(const TBuffer& input, TBuffer& output)
{
    // Silence settles at the threshold, not at zero. After a reset the envelope even climbs there,
    // at the release rate.
    Follow(input, output, kMagnitude, [threshold = mThreshold](float) { return threshold; });
}

void TEnvelopeDetector::ProcessToThresholdTogether(std::span<TEnvelopeDetector* const> detectors,
                                                   std::span<TBuffer* const> buffers)
{
    constexpr size_t kMostAtOnce = 4;
    size_t first = 0;
    for (; first + kMostAtOnce <= detectors.size(); first += kMostAtOnce)
        ToThresholdSome<kMostAtOnce>(&detectors[first], &buffers[first]);
    // Seven detectors run as four and then three; with eight nothing is left and no case applies.
    // A larger kMostAtOnce needs more cases here.
    switch (detectors.size() - first) {
    case 1:
        return ToThresholdSome<1>(&detectors[first], &buffers[first]);
    case 2:
        return ToThresholdSome<2>(&detectors[first], &buffers[first]);
    case 3:
        return ToThresholdSome<3>(&detectors[first], &buffers[first]);
    }
}

// The arithmetic of Follow with the threshold as the floor, detector by detector.
template <size_t kCount>
void TEnvelopeDetector::ToThresholdSome(TEnvelopeDetector* const* detectors, TBuffer* const* buffers)
{
    std::array<float, kCount> attacks, releases, thresholds, envelopes;
    std::array<float*, kCount> samples;
    // State is loaded once and stored after the loop, so a detector may appear only once in a
    // group, or one result would overwrite the other.
    for (size_t c = 0; c < kCount; ++c) {
        const float sampleRate = buffers[c]->GetSampleRate();
        attacks[c] = Coefficient(detectors[c]->mAttackMs, sampleRate);
        releases[c] = Coefficient(detectors[c]->mReleaseMs, sampleRate);
        thresholds[c] = detectors[c]->mThreshold;
        envelopes[c] = detectors[c]->mEnvelope;
        samples[c] = buffers[c]->GetData();
    }
    // The first buffer's length serves for all.
    for (size_t i = 0; i < buffers[0]->GetSize(); ++i) {
        for (size_t c = 0; c < kCount; ++c) {
            envelopes[c] = Approach(envelopes[c], kMagnitude(samples[c][i]), thresholds[c], attacks[c], releases[c]);
            samples[c][i] = envelopes[c];
        }
    }
    for (size_t c = 0; c < kCount; ++c)
        detectors[c]->mEnvelope = FlushDenormal(envelopes[c]);
}

void TEnvelopeDetector::ProcessAdaptive(const TBuffer& input, TBuffer& output)
{
    const float rate = (1.0f / input.GetSampleRate()) * kSlowRatePerSecond;
    float slowLevel = mSlowLevel;
    // Follow calls this once for every sample, in the attack as well, and the slow level depends
    // on that to learn of peaks. It is captured by reference so that its final value can be kept
    // below.
    Follow(input, output, kMagnitude, [&slowLevel, rate, threshold = mThreshold](float level) {
        // Rises toward louder levels and otherwise drifts to the threshold, both at the slow rate:
        // at 48 kHz about 0.0000083 of the distance per sample.
        slowLevel += ((level > slowLevel ? level : threshold) - slowLevel) * rate;
        return slowLevel;
    });
    mSlowLevel = FlushDenormal(slowLevel);
}

} // namespace TDSP
