/*
 * Turns the detector's envelope into a gain for each sample and multiplies the input by it. The
 * envelope is divided by the threshold and the quotient looked up in a table, which depends on the
 * ratio alone, so a new threshold leaves the table as it is. The linked forms first sum the
 * channels into the envelope buffer, and differ from each other only in how the detector is run.
 */
#include "dsp/TCompressor.h"

#include <algorithm>
#include <array>

#include <utility>

namespace TDSP {

namespace {

constexpr float kDefaultAttackMs = 1.0f;
constexpr float kDefaultReleaseMs = 10.0f;
constexpr float kDefaultRatio = 4.0f;
constexpr float kDefaultThresholdDb = -10.0f;

/// One point for each whole multiple of the threshold, which reaches nearly 40 dB above it.
constexpr unsigned kGainPoints = 100;

// The sum isn't averaged, so two equal channels reach the detector at twice their level. There
// must be at least one channel, since the first is read unconditionally.
void SumChannels(const TBuffer* const* inputs, unsigned channels, TBuffer& sum)
{
    sum.Copy(*inputs[0]);
    for (unsigned channel = 1; channel < channels; ++channel)
        sum.AddInPlace(*inputs[channel]);
}

} // namespace

std::unique_ptr<TCompressor> TCompressor::Create(const std::string& name)
{
    return std::make_unique<TCompressor>(name);
}

std::unique_ptr<TCompressor> TCompressor::CreateWithSettings(float attackMs, float releaseMs, float ratio,
                                                             float thresholdDb, const std::string& name)
{
    auto compressor = Create(name);
    compressor->Configure(attackMs, releaseMs, ratio, thresholdDb);
    return compressor;
}

TCompressor::TCompressor(const std::string& name)
    : TDSPObject(name, "TCompressor"),
      mDetector(
          TEnvelopeDetector::Create(kDefaultAttackMs, kDefaultReleaseMs, kDefaultThresholdDb, "EnvelopeDetector")),
      mGainCurve(TBuffer::Create(kGainPoints, 0.0f, "Compressor Lookup")),
      mGainTable(TLookupTable::Create(*mGainCurve, 0.0f, kGainPoints - 1, Interpolation::Linear)),
      mRatio(kDefaultRatio),
      mThreshold(DecibelsToGain(kDefaultThresholdDb))
{
    // The table was created from a curve that was still cleared; this computes the curve and hands
    // it over.
    BuildGainTable();
}

void TCompressor::Configure(float attackMs, float releaseMs, float ratio, float thresholdDb)
{
    SetAttack(attackMs);
    SetRelease(releaseMs);
    // The ratio has to be set before the threshold, because SetThreshold derives the make-up gain
    // from it.
    SetRatio(ratio);
    SetThreshold(thresholdDb, true);
}

void TCompressor::SetRatio(float ratio)
{
    // Stores the new ratio and compares the old one with it, so the powers are recomputed only on
    // a change. The make-up gain stays as it was until the next SetThreshold.
    if (std::exchange(mRatio, ratio) != ratio)
        BuildGainTable();
}

void TCompressor::SetThreshold(float decibels, bool automaticMakeup)
{
    mThreshold = DecibelsToGain(decibels);
    mDetector->SetThreshold(decibels);
    // At -10 dB and a ratio of 4 this is -2.5 + 10 = 7.5 dB, of which the make-up gain returns
    // 3.75 dB.
    const float fullScaleLossDb = decibels / mRatio - decibels;
    mMakeupGain = automaticMakeup ? DecibelsToGain(0.5f * fullScaleLossDb) : 1.0f;
}

void TCompressor::SetEnvelopeDetector(std::unique_ptr<TEnvelopeDetector> detector)
{
    // The new detector keeps its own attack, release and threshold; nothing is carried over from
    // the old one or from mThreshold. It must not be null, since the other methods use it without
    // a check.
    mDetector = std::move(detector);
}

void TCompressor::BuildGainTable()
{
    // This equals 1 / ratio - 1, the exponent that turns a multiple of the threshold into its
    // gain. A ratio of 4 gives -0.75, so a level of twice the threshold gets 2^-0.75, about 0.59.
    // Points 0 and 1 keep the gain 1, which leaves everything up to the threshold unreduced.
    const float slope = (1.0f / mRatio) * (1.0f - mRatio);
    mGainCurve->Fill(1.0f);
    for (unsigned multiple = 2; multiple < kGainPoints; ++multiple)
        mGainCurve->SetSample(std::pow(static_cast<float>(multiple), slope), multiple);
    mGainTable->SetTable(*mGainCurve, 0.0f, kGainPoints - 1);
}

void TCompressor::ComputeGain(const TBuffer& envelope, TBuffer& gain) const
{
    // The quotient is the position in the table: an envelope of three times the threshold looks up
    // point 3. Both arguments may be one buffer, which the forms without an envelope rely on.
    gain.DivideScalar(envelope, mThreshold);
    mGainTable->Lookup(gain);
}

// The forms without an envelope buffer work in the first output, and bypass whatever a subclass adds to the others.

float TCompressor::Process(const TBuffer& input, TBuffer& output)
{
    return TCompressor::ProcessWithEnvelope(input, output, output);
}

float TCompressor::ProcessLinked(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels)
{
    return TCompressor::ProcessLinkedWithEnvelope(inputs, outputs, channels, *outputs[0]);
}

float TCompressor::ProcessLinkedAdaptive(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels)
{
    return TCompressor::ProcessLinkedAdaptiveWithEnvelope(inputs, outputs, channels, *outputs[0]);
}

float TCompressor::ProcessWithEnvelope(const TBuffer& input, TBuffer& output, TBuffer& envelope)
{
    mDetector->ProcessPeak(input, envelope);
    ComputeGain(envelope, output);
    // Has to be measured here, while the output holds the bare gains; the multiplication replaces
    // them with the signal. The gains also overwrite the output before the input is read for the
    // last time, so the two must be different buffers.
    const float largestGain = output.Peak();
    output.MultiplyInPlace(input);
    if (mMakeupGain != 1.0f)
        output.Scale(mMakeupGain);
    return largestGain;
}

float TCompressor::ProcessLinkedWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                             TBuffer& envelope)
{
    SumChannels(inputs, channels, envelope);
    mDetector->ProcessToThreshold(envelope);
    return ApplyLinkedGain(inputs, outputs, channels, envelope);
}

// Works in groups of up to four, so six compressors run as four and then two. Within a group all
// sums are made first, then all envelopes, then the gains, with each first output holding its
// compressor's sum and envelope in between. So no compressor of a group may take another's output
// as its input.
void TCompressor::ProcessLinkedTogether(std::span<const Linked> compressors, unsigned channels)
{
    constexpr size_t kMostAtOnce = 4;
    for (size_t first = 0; first < compressors.size(); first += kMostAtOnce) {
        const auto some = compressors.subspan(first, std::min(kMostAtOnce, compressors.size() - first));
        std::array<TEnvelopeDetector*, kMostAtOnce> detectors;
        std::array<TBuffer*, kMostAtOnce> envelopes;
        for (size_t k = 0; k < some.size(); ++k) {
            SumChannels(some[k].inputs, channels, *some[k].outputs[0]);
            detectors[k] = some[k].compressor->mDetector.get();
            envelopes[k] = some[k].outputs[0];
        }
        // In a short group the rest of both arrays is uninitialized, so only the filled part is
        // passed on.
        TEnvelopeDetector::ProcessToThresholdTogether(std::span(detectors).first(some.size()),
                                                      std::span(envelopes).first(some.size()));
        for (const Linked& linked : some)
            linked.compressor->ApplyLinkedGain(linked.inputs, linked.outputs, channels, *linked.outputs[0]);
    }
}

float TCompressor::ProcessLinkedAdaptiveWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs,
                                                     unsigned channels, TBuffer& envelope)
{
    SumChannels(inputs, channels, envelope);
    mDetector->ProcessAdaptive(envelope);
    return ApplyLinkedGain(inputs, outputs, channels, envelope);
}

float TCompressor::ApplyLinkedGain(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                   const TBuffer& envelope) const
{
    // The gain lives in the first output, which therefore comes last.
    TBuffer& gain = *outputs[0];
    ComputeGain(envelope, gain);
    const float largestGain = gain.Peak();
    if (mMakeupGain != 1.0f)
        gain.Scale(mMakeupGain);
    // Counts down to channel 0 without letting the unsigned index wrap inside the loop: three
    // channels run as 2, 1, 0.
    for (unsigned channel = channels; channel-- > 0;)
        outputs[channel]->Multiply(*inputs[channel], gain);
    return largestGain;
}

} // namespace TDSP
