/*
 * Checks the oscillator's waveforms, phase, smoothing and random sources by generating whole
 * signals and reading chosen samples or levels. Frequencies are set so that a cycle is a whole
 * number of samples, which turns a fraction of a cycle into an index. Phase and smoothing run on
 * across blocks.
 */
#include "dsp/TOscillator.h"
#include "support/dsp/Signals.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

Signal Generate(TOscillator& oscillator, size_t frames, unsigned blockSize = 100)
{
    return ProcessInBlocks(Signal(frames), blockSize, [&](TBuffer& block) { oscillator.Generate(block); });
}

TEST(Oscillator, TracesEachPeriodicWaveformBetweenItsBounds)
{
    // At an eighth, three eighths and seven eighths of a cycle.
    const std::pair<Waveform, Signal> cases[] = {{Waveform::Sine, {5.41421f, 5.41421f, 2.58579f}},
                                                 {Waveform::Square, {6, 6, 2}},
                                                 {Waveform::Triangle, {5, 3, 5}},
                                                 {Waveform::RisingSaw, {2.5f, 3.5f, 5.5f}},
                                                 {Waveform::FallingSaw, {5.5f, 4.5f, 2.5f}}};
    // A cycle is 8000 samples, so 9000, 11000 and 15000 lie in the second cycle, away from the
    // edges that smoothing rounds. The rising saw at an eighth is 2 + 4 / 8 = 2.5. After 18000
    // samples, 2.25 cycles, the phase is 0.25.
    for (const auto& [waveform, expected] : cases) {
        TOscillator oscillator(waveform, 2, 6);
        oscillator.SetFrequency(kNominalSampleRate / 8000);
        oscillator.SetSmoothing(10000);
        const Signal output = Generate(oscillator, 18000);
        EXPECT_LT(LargestDifference(Signal{output[9000], output[11000], output[15000]}, expected), 1e-3);
        EXPECT_NEAR(oscillator.GetPhase(), 0.25f, 1e-6);
    }
}

TEST(Oscillator, WrapsThePhaseAndSmoothsEdges)
{
    TOscillator oscillator(Waveform::Square, 0, 1);
    oscillator.SetPhase(-0.25f);
    EXPECT_EQ(oscillator.GetPhase(), 0.75f);

    // 702 samples are one time constant at 10 Hz.
    TBuffer buffer(702, kNominalSampleRate);
    // A start of 2 is two whole cycles and must count as phase 0, where the square is high; 0.75
    // would be in its low half.
    oscillator.GenerateFrom(buffer, 2);
    EXPECT_NEAR(buffer.Maximum(), 1 - std::exp(-1.0), 2e-3);
}

TEST(Oscillator, NoiseFillsItsRangeAndDiffersBetweenOscillators)
{
    TOscillator first(Waveform::WhiteNoise, -1, 1), second(Waveform::WhiteNoise, -1, 1);
    const Signal white = Generate(first, 44100);
    EXPECT_LE(Peak(white), 1);
    // Uniform noise between -1 and 1 has this level, 0.577.
    EXPECT_NEAR(Rms(white), 1 / std::sqrt(3.0), 0.01);
    EXPECT_NE(white, Generate(second, 44100));
    for (Waveform filtered : {Waveform::PinkNoise, Waveform::BrownNoise}) {
        first.SetWaveform(filtered);
        const float level = Rms(Generate(first, 44100));
        EXPECT_TRUE(level > 0 && level < 0.03f) << level;
    }
}

TEST(Oscillator, SampleAndHoldDrawsOnceACycleEvenWhenCyclesEndWithTheBlocks)
{
    TOscillator oscillator(Waveform::SampleAndHold, 1, 2);
    oscillator.SetFrequency(kNominalSampleRate / 128);
    oscillator.SetSmoothing(10000);
    const Signal output = Generate(oscillator, 128 * 6, 128);
    // Nothing is drawn until the first cycle ends, so the output is still 0, outside the range of
    // 1 to 2.
    EXPECT_EQ(output[127], 0);
    for (size_t start = 128; start < output.size(); start += 128) {
        // Twenty samples let the smoothing settle on the new value, which must then hold to the
        // end of the cycle.
        EXPECT_TRUE(output[start + 20] >= 1 && output[start + 20] <= 2);
        EXPECT_NEAR(output[start + 20], output[start + 127], 1e-6);
        EXPECT_GT(std::fabs(output[start + 20] - output[start - 1]), 1e-5);
    }
}

} // namespace
