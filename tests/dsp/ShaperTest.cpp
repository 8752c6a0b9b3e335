/*
 * Checks the wave shapers by their settled curves, their harmonics and their change of pitch. The
 * shapers end in an inverting DC blocker that would hide a constant level, so the tests of curves
 * and harmonics first undo it and then compare with the formula. Shapers run in pairs or groups
 * must match separate ones exactly, with their states carried over from block to block. One test
 * measures heap use to show that shapers with equal settings share their curve.
 */
#include "dsp/TFuzzShaper.h"
#include "dsp/THarmonicShaper.h"
#include "dsp/TPitchShaper.h"
#include "dsp/TTapeShaper.h"
#include "dsp/TTubeShaper.h"
#include "support/TestEnvironment.h"
#include "support/dsp/Signals.h"

#include <gtest/gtest.h>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

constexpr float kRate = kNominalSampleRate;

// The drive is constant and its buffer as long as the block, including a shorter last one. The
// shaper is not reset, so callers that need a fresh start must do that first.
Signal Shaped(TWaveShaper& shaper, const Signal& input, float drive)
{
    return ProcessInBlocks(input, 512, [&](TBuffer& block) {
        shaper.ProcessDrivenInPlace(block, *ToBuffer(Signal(block.GetSize(), drive)));
    });
}

/// Undoes the inverting DC blocker, y = x - lowpass(x), by adding back the integral of its output.
Signal BeforeDCBlocker(Signal signal, double cutoff)
{
    // The same tangent that the bilinear transform uses, so `cutoff` must match the blocker's own
    // or the result drifts.
    const double gain = std::tan(3.141592653589793 * cutoff / kRate);
    double integral = 0;
    for (float& sample : signal) {
        const double highpassed = -sample;
        // The lowpass part is gain * highpassed plus the integral so far, so the integral may be
        // advanced only afterwards. For a constant input the highpassed part fades to 0 and the
        // integral alone ends up at the level. It starts from 0, which suits a blocker that has
        // just been reset.
        sample = static_cast<float>(highpassed * (1 + gain) + integral);
        integral += 2 * gain * highpassed;
    }
    return signal;
}

TEST(WaveShaper, SettlesOnItsCurveByBlockAndBySample)
{
    TTapeShaper tape(0.75f, 0.2f);
    TTubeShaper symmetric(TubeKind::Symmetric, 0, 0.2f), asymmetric(TubeKind::Asymmetric, 0.1f, 0.2f);
    // The asymmetric curve is divided by this span, 4.423. An input of 4.9 gives 3.161 / 4.423 =
    // 0.715, and far below zero the curve levels off at -0.1 / 4.423 = -0.0226.
    const double asymmetricSpan = 5 * (1 - std::exp(-2.0)) + 0.1;
    const struct {
        TWaveShaper& shaper;
        float input;
        double output;
    } cases[] = {{tape, 0.5f, 0.365},
                 {tape, -1, -0.552},
                 {tape, 20, 0.7497},
                 {symmetric, -0.75f, -0.5 * (1 - std::exp(-1.0))},
                 {asymmetric, 4.9f, 5 * (1 - std::exp(-1.0)) / asymmetricSpan},
                 {asymmetric, -3, -0.0226}};
    for (const auto& each : cases) {
        // Half the input with a drive of 2 lands on the curve at `input`, so the drive is tested
        // along with the curve.
        Signal input(100, each.input / 2);
        each.shaper.Reset();
        EXPECT_NEAR(BeforeDCBlocker(Shaped(each.shaper, input, 2), 50).back(), each.output, 1e-3) << each.input;

        each.shaper.Reset();
        for (float& sample : input)
            sample = each.shaper.ProcessSampleDriven(sample, 2);
        // The path by single samples has its blocker at 30 Hz, the path by blocks at 50 Hz.
        EXPECT_NEAR(BeforeDCBlocker(input, 30).back(), each.output, 1e-3) << each.input;
    }
}

TEST(FuzzShaper, ClipsAroundItsCentre)
{
    TFuzzShaper fuzz(0.1f, 20, 2000);
    const auto clipped = ToBuffer(BeforeDCBlocker(Shaped(fuzz, Sine(2000, 100, 0.1f), 100), 50));
    // The sine is driven to a peak of 10, far past clipping. The limits lie 0.2 to either side of
    // the centre 0.1, an offset that is visible only once the DC blocker is undone.
    EXPECT_NEAR(clipped->Maximum(), 0.3f, 2e-3);
    EXPECT_NEAR(clipped->Minimum(), -0.1f, 2e-3);
}

// Shapers stepped side by side, four at a time and then the rest, must each sound exactly as when shaped alone.
TEST(FuzzShaper, ShapesTogetherAsEachAlone)
{
    constexpr size_t kCount = 5;
    std::vector<std::unique_ptr<TFuzzShaper>> together, alone;
    std::vector<Signal> inputs, expected(kCount), shaped(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        const auto hertz = 300.0f * static_cast<float>(i + 1);
        together.push_back(TFuzzShaper::Create(0.1f, hertz, 2 * hertz));
        alone.push_back(TFuzzShaper::Create(0.1f, hertz, 2 * hertz));
        inputs.push_back(Noise(2048, 0.5f, static_cast<unsigned>(i + 1)));
        expected[i] = Shaped(*alone[i], inputs[i], 5.0f * static_cast<float>(i + 1));
    }
    std::vector<TFuzzShaper*> shapers;
    // `drives` owns the constant drive buffers and `drivesOf` points at them; they serve all four
    // blocks unchanged.
    std::vector<std::unique_ptr<TBuffer>> drives;
    std::vector<const TBuffer*> drivesOf;
    for (size_t i = 0; i < kCount; ++i) {
        shapers.push_back(together[i].get());
        drivesOf.push_back(drives.emplace_back(ToBuffer(Signal(512, 5.0f * static_cast<float>(i + 1)))).get());
    }
    for (size_t start = 0; start < 2048; start += 512) {
        std::vector<std::unique_ptr<TBuffer>> blocks;
        std::vector<TBuffer*> buffers;
        for (const Signal& input : inputs)
            buffers.push_back(blocks.emplace_back(ToBuffer(std::span(input).subspan(start, 512))).get());
        TFuzzShaper::ProcessDrivenTogether(shapers, buffers, drivesOf);
        for (size_t i = 0; i < kCount; ++i) {
            const Signal part = ToSignal(*buffers[i]);
            shaped[i].insert(shaped[i].end(), part.begin(), part.end());
        }
    }
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(shaped[i], expected[i]) << i;
}

TEST(TapeShaper, ShapesAPairAsEachAlone)
{
    const Signal left = Noise(2048, 2.0f, 1), right = Noise(2048, 2.0f, 2);
    TTapeShaper aloneLeft(0.75f, 0.2f), aloneRight(0.5f, 0.1f), pairLeft(0.75f, 0.2f), pairRight(0.5f, 0.1f);
    // The pair below takes no drive, so it must equal a drive of exactly 1. The two sides have
    // different curves, which would show a mix-up.
    const Signal expectedLeft = Shaped(aloneLeft, left, 1), expectedRight = Shaped(aloneRight, right, 1);
    Signal shapedLeft, shapedRight;
    for (size_t start = 0; start < left.size(); start += 512) {
        const auto leftBlock = ToBuffer(std::span(left).subspan(start, 512));
        const auto rightBlock = ToBuffer(std::span(right).subspan(start, 512));
        TTapeShaper::ProcessPairInPlace(pairLeft, *leftBlock, pairRight, *rightBlock);
        const Signal leftPart = ToSignal(*leftBlock), rightPart = ToSignal(*rightBlock);
        shapedLeft.insert(shapedLeft.end(), leftPart.begin(), leftPart.end());
        shapedRight.insert(shapedRight.end(), rightPart.begin(), rightPart.end());
    }
    EXPECT_EQ(shapedLeft, expectedLeft);
    EXPECT_EQ(shapedRight, expectedRight);
}

// A song holds hundreds of shapers of a few curves.
TEST(TapeShaper, ShapersOfOneCurveShareItAndOthersHaveTheirOwn)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << kHeapNotCounted;
    const size_t before = HeapBytes();
    std::vector<std::unique_ptr<TTapeShaper>> shapers;
    for (int count = 0; count < 100; ++count)
        shapers.push_back(TTapeShaper::Create(0.3f, 0.2f));
    // The limit is 2048 bytes on average. A curve that is made once and shared adds only a
    // hundredth of its size to each shaper.
    EXPECT_LT((HeapBytes() - before) / shapers.size(), 512 * sizeof(float)) << "each shaper holds its own curve";

    const Signal noise = Noise(2048, 2.0f);
    TTapeShaper narrow(0.3f, 0.2f), wide(0.6f, 0.2f);
    EXPECT_NE(Shaped(narrow, noise, 1), Shaped(wide, noise, 1));
}

TEST(HarmonicShaper, GivesASineTheHarmonicsAskedFor)
{
    const Signal amplitudes = {0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    for (size_t count = 1; count <= amplitudes.size(); ++count) {
        THarmonicShaper shaper(*ToBuffer(std::span(amplitudes).first(count)));
        // One second at 10 Hz holds whole cycles of every harmonic. The blocker has to be undone
        // because its 50 Hz cutoff would weaken the fundamental and the lower harmonics.
        const Signal output = BeforeDCBlocker(Shaped(shaper, Sine(44100, 10), 1), 50);
        for (size_t harmonic = 1; harmonic <= amplitudes.size(); ++harmonic)
            EXPECT_NEAR(AmplitudeAt(output, 10.0 * harmonic), harmonic <= count ? amplitudes[harmonic - 1] : 0, 0.01);
    }

    // Six amplitudes are more than the shaper takes, and it then gives exact silence.
    THarmonicShaper tooMany(*ToBuffer(Signal(6, 1)));
    EXPECT_EQ(Peak(Shaped(tooMany, Sine(1000, 100), 1)), 0);
}

TEST(PitchShaper, MovesASineByItsRatioAndFollowsTheDrive)
{
    // A whole number of double cycles fits the sweep, which keeps the two voices in phase.
    const double frequency = kRate * 64 / 4095;
    const Signal input = Sine(44100, frequency, 0.02f);
    for (float ratio : {0.5f, 1.0f, 1.5f, 2.0f}) {
        TPitchShaper shaper(4096, kRate, 512, 10000, 20);
        shaper.SetPitchChange(ratio);
        const Signal output = Shaped(shaper, input, 1);
        double strongest = 0, strongestAmplitude = 0;
        // Quarters are exact in binary, so the strongest multiple can be compared with the ratio
        // for equality.
        for (double multiple = 0.25; multiple <= 3; multiple += 0.25) {
            const float amplitude = AmplitudeAt(output, frequency * multiple);
            if (amplitude > strongestAmplitude)
                std::tie(strongest, strongestAmplitude) = std::pair(multiple, amplitude);
        }
        EXPECT_EQ(strongest, ratio);
        // Makes sure that the strongest component is a real tone and not the largest of some tiny
        // remains.
        EXPECT_GT(strongestAmplitude, 0.003);

        shaper.Reset();
        EXPECT_LT(Peak(Shaped(shaper, input, 0)), 1e-3);
    }
}

} // namespace
