/*
 * Checks the envelope detector, the compressor and the limiter against levels worked out from
 * their time constants, threshold and ratio. Constant input is run long enough for the envelope to
 * settle or to cover one known stretch of its curve, and the last sample is then compared with the
 * formula. Processors keep their envelope from one call to the next, so the order of calls on one
 * object is part of what is tested. Grouped compression is compared sample for sample with the
 * same work done one compressor at a time.
 */
#include "dsp/TLimiter.h"
#include "support/dsp/Signals.h"
#include "support/foundation/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

constexpr float kRate = kNominalSampleRate;
constexpr unsigned kSecond = 44100;

using Law = void (TEnvelopeDetector::*)(TBuffer&);

// Runs the law in place over constant input and returns the last sample. The detector is not
// reset, so a second call goes on from the level where the first ended. `frames` must be at least
// 1.
float LevelAfter(TEnvelopeDetector& detector, Law law, float input, unsigned frames)
{
    const auto buffer = ToBuffer(Signal(frames, input));
    (detector.*law)(*buffer);
    return buffer->GetData()[frames - 1];
}

/// Two channels of constant input, for a second: long enough for every envelope to settle.
struct Stereo {
    Stereo(float left, float right) : inLeft(ToBuffer(Signal(kSecond, left))), inRight(ToBuffer(Signal(kSecond, right)))
    {
    }

    float Last(unsigned channel) const { return outputs[channel]->GetData()[kSecond - 1]; }

    std::unique_ptr<TBuffer> inLeft, inRight;
    TBuffer outLeft{kSecond, kRate}, outRight{kSecond, kRate}, envelope{kSecond, kRate};
    // These arrays point into the buffers above and must stay declared after them, since members
    // are initialised in order of declaration.
    const TBuffer* inputs[2] = {inLeft.get(), inRight.get()};
    TBuffer* outputs[2] = {&outLeft, &outRight};
};

TEST(EnvelopeDetector, RisesAndFallsWithItsTimeConstants)
{
    // `level` is where an input of -0.5 settles: 0.5 as a peak, 0.25 as a power. `floor` is where
    // the fall ends, which for the last law is the threshold: -20 dB is 0.1.
    const struct {
        Law law;
        float level;
        float floor;
    } cases[] = {{&TEnvelopeDetector::ProcessPeak, 0.5f, 0},
                 {&TEnvelopeDetector::ProcessPower, 0.25f, 0},
                 {&TEnvelopeDetector::ProcessToThreshold, 0.5f, 0.1f}};
    const float oneTimeConstant = std::exp(-1.0f);
    for (const auto& each : cases) {
        TEnvelopeDetector detector(10, 100, -20);
        // 441 samples are 10 ms, one attack time, so the peak law reaches 0.5 * 0.632 = 0.316. The
        // 4410 samples below are one release time.
        const float risen = LevelAfter(detector, each.law, -0.5f, 441);
        EXPECT_NEAR(risen, each.level * (1 - oneTimeConstant), 1e-3);
        EXPECT_NEAR(LevelAfter(detector, each.law, 0, 4410), each.floor + (risen - each.floor) * oneTimeConstant, 1e-3);
    }
}

TEST(EnvelopeDetector, TheAdaptiveLawRemembersLoudPassagesEvenOverAReset)
{
    TEnvelopeDetector detector(1, 1, -20);
    // After 2.5 seconds at 1 the memory stands at 1 - 1/e = 0.632. With a 1 ms release, the 10 ms
    // of silence after the reset would leave almost nothing of an ordinary envelope.
    LevelAfter(detector, &TEnvelopeDetector::ProcessAdaptive, 1, kSecond * 5 / 2);
    detector.Reset();
    EXPECT_NEAR(LevelAfter(detector, &TEnvelopeDetector::ProcessAdaptive, 0, 441), 1 - std::exp(-1.0), 5e-3);
}

TEST(Compressor, FollowsTheHardKneeCurveAndChangesItWithoutAllocating)
{
    TCompressor compressor;
    compressor.SetThreshold(-20, false);
    const auto envelope = ToBuffer({0.05f, 0.1f, 0.15f, 1, 100});
    TBuffer gain(5, 0);
    compressor.ComputeGain(*envelope, gain);
    // At ratio 4 the exponent is 1/4 - 1 = -0.75 and the threshold is 0.1. The gain for 0.15 lies
    // halfway between those for 0.1 and 0.2, so the curve is interpolated linearly, and 100 gets
    // the gain for 99 thresholds, where the curve ends.
    const Signal expected = {1, 1, (1 + std::pow(2.0f, -0.75f)) / 2, std::pow(10.0f, -0.75f), std::pow(99.0f, -0.75f)};
    EXPECT_LT(LargestDifference(ToSignal(gain), expected), 1e-6);

    const AllocationCounter allocations;
    compressor.SetRatio(2);
    compressor.ComputeGain(*envelope, gain);
    EXPECT_EQ(allocations.GetCount(), 0u);
    EXPECT_NEAR(gain.GetData()[3], std::pow(10.0f, -0.5f), 1e-6);
}

TEST(Compressor, LinksChannelsByTheirSumAndReportsTheGainBeforeMakeUp)
{
    // The sum 0.25 + 0.75 = 1 lies ten thresholds up, so the gain is 0.178. Make-up of 2.371 wins
    // back half of that in decibels.
    const float reduction = std::pow(10.0f, -0.75f), makeup = std::pow(10.0f, 0.375f);
    for (auto process : {&TCompressor::ProcessLinked, &TCompressor::ProcessLinkedAdaptive}) {
        const auto compressor = TCompressor::CreateWithSettings(1, 1000, 4, -20);
        Stereo stereo(0.25f, 0.75f);
        // The first call must return 1 although its gain has dropped by the end; the second starts
        // from the settled envelope and returns the reduction.
        EXPECT_EQ((*compressor.*process)(stereo.inputs, stereo.outputs, 2), 1);
        EXPECT_NEAR((*compressor.*process)(stereo.inputs, stereo.outputs, 2), reduction, 1e-3);
        EXPECT_NEAR(stereo.Last(0), 0.25f * reduction * makeup, 1e-3);
        EXPECT_NEAR(stereo.Last(1), 0.75f * reduction * makeup, 1e-3);
    }

    Stereo mono(-1, 0);
    TCompressor::CreateWithSettings(1, 10, 4, -20)->Process(*mono.inLeft, mono.outLeft);
    EXPECT_NEAR(mono.Last(0), -reduction * makeup, 1e-3);
}

// Five, so that four go side by side and then the last alone, each with times and threshold of its own.
TEST(Compressor, CompressesTogetherAsEachAlone)
{
    constexpr size_t kCount = 5;
    std::vector<std::unique_ptr<TCompressor>> together, alone;
    std::vector<Signal> lefts, rights;
    for (size_t i = 0; i < kCount; ++i) {
        const auto scale = static_cast<float>(i + 1);
        for (auto* group : {&together, &alone})
            group->push_back(TCompressor::CreateWithSettings(scale, 20 * scale, 2 + scale, -5 * scale));
        lefts.push_back(Noise(1024, 0.2f * scale, static_cast<unsigned>(2 * i + 1)));
        rights.push_back(Noise(1024, 0.2f * scale, static_cast<unsigned>(2 * i + 2)));
    }
    for (size_t start = 0; start < 1024; start += 256) {
        std::vector<std::unique_ptr<TBuffer>> buffers;
        const auto make = [&](const TBuffer* from) { return buffers.emplace_back(ToBuffer(ToSignal(*from))).get(); };
        std::vector<std::array<const TBuffer*, 2>> inputs;
        std::vector<std::array<TBuffer*, 2>> outputs, expected;
        for (size_t i = 0; i < kCount; ++i) {
            const auto left = ToBuffer(std::span(lefts[i]).subspan(start, 256));
            const auto right = ToBuffer(std::span(rights[i]).subspan(start, 256));
            inputs.push_back({make(left.get()), make(right.get())});
            outputs.push_back({make(left.get()), make(right.get())});
            expected.push_back({make(left.get()), make(right.get())});
        }
        // The arrays live inside the vectors, so their addresses are taken only after the loop
        // above has stopped adding to them.
        std::vector<TCompressor::Linked> linked;
        for (size_t i = 0; i < kCount; ++i) {
            alone[i]->ProcessLinked(inputs[i].data(), expected[i].data(), 2);
            linked.push_back({together[i].get(), inputs[i].data(), outputs[i].data()});
        }
        TCompressor::ProcessLinkedTogether(linked, 2);
        for (size_t i = 0; i < kCount; ++i)
            for (size_t channel = 0; channel < 2; ++channel)
                EXPECT_EQ(ToSignal(*outputs[i][channel]), ToSignal(*expected[i][channel])) << i;
    }
}

TEST(Limiter, HasNoMakeUpAndBoundsOnlyTheFormsWithAnEnvelope)
{
    const auto limiter = TLimiter::CreateWithSettings(1, 10, 4, -20);
    Stereo quiet(0.05f, 0);
    limiter->Process(*quiet.inLeft, quiet.outLeft);
    EXPECT_EQ(quiet.Last(0), 0.05f);

    // Ratio 1 makes the gain 1 at every level, so any change to the loud signal from here on comes
    // from the bound.
    limiter->SetRatio(1);
    Stereo loud(3, -1);
    limiter->ProcessLinked(loud.inputs, loud.outputs, 2);
    EXPECT_EQ(loud.Last(0), 3);
    limiter->ProcessWithEnvelope(*loud.inLeft, loud.outLeft, loud.envelope);
    EXPECT_EQ(loud.Last(0), 0.99994f);
    EXPECT_NEAR(loud.envelope.Maximum(), 3, 1e-3);
    limiter->ProcessLinkedWithEnvelope(loud.inputs, loud.outputs, 2, loud.envelope);
    // Each channel is clipped by itself: -1 lands on the bound although the other channel is three
    // times as loud. The adaptive form below already brings -1 down to -0.829.
    EXPECT_EQ(loud.Last(1), -0.99994f);
    limiter->ProcessLinkedAdaptiveWithEnvelope(loud.inputs, loud.outputs, 2, loud.envelope);
    EXPECT_NEAR(loud.Last(0), 0.99994f, 1e-6);
    EXPECT_NEAR(loud.Last(1), -0.829042f, 1e-5);
    limiter->ProcessLinkedAdaptiveWithEnvelope(quiet.inputs, quiet.outputs, 2, quiet.envelope);
    EXPECT_NEAR(quiet.Last(0), 0.05f, 1e-6);
}

} // namespace
