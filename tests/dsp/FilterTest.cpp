/*
 * Checks the filters, the phaser and the spectrum splitter in two ways. Frequency responses are
 * measured from an impulse and compared with the transfer function that the settings call for,
 * with analogue formulas carried over by the bilinear transform. Forms that run several filters or
 * both channels at once are compared exactly with separate filters given the same input. Filter
 * state runs on from block to block in both kinds of test, so a state that is lost or mixed up
 * between channels shows as a difference in a later block.
 */
#include "dsp/TBiquadFilter.h"
#include "dsp/TFirstOrderFilter.h"
#include "dsp/TParametricFilter.h"
#include "dsp/TPhaser.h"
#include "dsp/TSpectrumSplitter.h"
#include "support/dsp/Signals.h"

#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

using Complex = std::complex<double>;
constexpr float kRate = kNominalSampleRate;
constexpr double kPi = std::numbers::pi;

/// Gain and phase at one frequency, from the impulse response.
Complex Response(double frequency, const std::function<void(TBuffer&)>& process)
{
    // The filter is not reset between measurements, so its answer to one impulse has to die away
    // within these 8192 samples before the next is sent. That is also what lets a test change the
    // settings of one filter and measure it again.
    const Signal response = ProcessInBlocks(Impulse(8192), 512, process);
    // A Fourier sum at a single frequency, which therefore need not fall on a bin of a transform.
    Complex sum;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, -2 * kPi * frequency * i / kRate);
    return sum;
}

/// The analogue frequency variable that the bilinear transform maps to `frequency`, in units of the cutoff.
Complex Analogue(double frequency, double cutoff)
{
    // Purely imaginary: 0 at 0 Hz and exactly i at the cutoff. The ratio of tangents includes the
    // warping of the frequency axis, so the comparison also holds near half the sample rate.
    return {0, std::tan(kPi * frequency / kRate) / std::tan(kPi * cutoff / kRate)};
}

// Gain is 1 everywhere and only the phase turns: 0 at 0 Hz, and a quarter turn at the cutoff,
// where (1 - i) / (1 + i) = -i.
Complex AnalogueAllpass(double frequency, double cutoff)
{
    const Complex s = Analogue(frequency, cutoff);
    return (1.0 - s) / (1.0 + s);
}

TEST(BiquadFilter, MatchesItsAnaloguePrototypes)
{
    // The square root of the 9 dB gain, 1.679, because the gain is split between numerator and
    // denominator. The peak at its centre and the low shelf at 0 Hz both come to a * a = 2.818,
    // which is 9 dB.
    const double a = std::pow(10.0, 9.0 / 40);
    // The lowpass and highpass take their resonance through a hyperbolic sine: 0.8 gives a damping
    // of 1.333, not 1 / 0.8 = 1.25, so the gain at the cutoff is 0.75. The peak below uses plain 1
    // / 0.5 instead.
    const double damping = 2 * std::sinh(0.5 / 0.8);
    // Here 0.9 is the steepness of the shelf. With a = 1.679 the middle term comes to 1.945, and
    // the same value serves both shelves.
    const double shelf = std::sqrt((a * a + 1) / 0.9 - (a - 1) * (a - 1));
    for (double frequency : {0.0, 200.0, 1000.0, 3000.0, 15000.0}) {
        // One filter goes through every setting in turn. It starts as a pass-through and must
        // return to that at the end.
        TBiquadFilter filter;
        const auto expect = [&](const char* name, Complex expected) {
            const Complex response = Response(frequency, [&](TBuffer& block) { filter.Process(block); });
            EXPECT_LT(std::abs(response - expected), 1e-4) << name << " at " << frequency;
        };
        const Complex s = Analogue(frequency, 1000);
        expect("new", 1);
        filter.SetLowpass(kRate, 1000, 0.8f);
        expect("lowpass", 1.0 / (s * s + damping * s + 1.0));
        filter.SetHighpass(kRate, 1000, 0.8f);
        expect("highpass", s * s / (s * s + damping * s + 1.0));
        filter.SetPeak(kRate, 1000, 0.5f, 9);
        expect("peak", (s * s + s * a / 0.5 + 1.0) / (s * s + s / (a * 0.5) + 1.0));
        filter.SetLowShelf(kRate, 1000, 0.9f, 9);
        expect("low shelf", a * (s * s + shelf * s + a) / (a * s * s + shelf * s + 1.0));
        filter.SetHighShelf(kRate, 1000, 0.9f, 9);
        expect("high shelf", a * (a * s * s + shelf * s + 1.0) / (s * s + shelf * s + a));
        filter.SetPassThrough();
        expect("pass-through", 1);
    }
}

TEST(BiquadFilter, APairEqualsTwoFiltersAndSettersKeepTheState)
{
    TBiquadFilter left, right, alone;
    right.SetHighpass(kRate, 300, 1);
    alone.SetHighpass(kRate, 300, 1);
    const Signal noise = Noise(512);
    const Signal paired = ProcessInBlocks(noise, 64, [&](TBuffer& block) {
        // Setting the same values again before each block must leave the state alone. `alone` is
        // set once, so a setter that cleared the state would make the two outputs differ from the
        // second block on.
        right.SetHighpass(kRate, 300, 1);
        const auto other = ToBuffer(Noise(64, 1, 2));
        TBiquadFilter::ProcessPair(left, *other, right, block);
        // The left filter is still new and passes its input on, so any change here would have
        // leaked over from the right channel.
        EXPECT_EQ(ToSignal(*other), Noise(64, 1, 2));
    });
    // The single filter runs in one block of 512 against eight of 64, so the result may not depend
    // on the block size either.
    EXPECT_EQ(paired, ProcessInBlocks(noise, 512, [&](TBuffer& block) { alone.Process(block); }));
}

// Beyond three filters the series is run in parts; each part must hand the next its filters' states.
TEST(BiquadFilter, PairsInSeriesEqualTheirFiltersOneAfterAnother)
{
    // Zero filters must leave both channels as they were; 5 and 7 go beyond one part.
    for (size_t count : {0, 1, 3, 5, 7}) {
        // The first half of `series` serves the left channel and the second half the right. The
        // vector has its full size from the start, so the pointers taken below stay valid.
        std::vector<TBiquadFilter> series(2 * count), alone(count);
        std::vector<TBiquadFilter*> left, right;
        for (size_t i = 0; i < count; ++i) {
            const float hertz = 200.0f * static_cast<float>(i + 1);
            for (TBiquadFilter* filter : {&series[i], &series[count + i], &alone[i]})
                filter->SetPeak(kRate, hertz, 0.7f, 6.0f + static_cast<float>(i));
            left.push_back(&series[i]);
            right.push_back(&series[count + i]);
        }
        const Signal noise = Noise(1024);
        const Signal inSeries = ProcessInBlocks(noise, 256, [&](TBuffer& block) {
            // Both channels get the same input and equal filters, so they must come out identical.
            // That lets a single chain in `alone` stand as the reference for both.
            const auto other = ToBuffer(ToSignal(block));
            TBiquadFilter::ProcessPairInSeries(left, block, right, *other);
            EXPECT_EQ(ToSignal(*other), ToSignal(block));
        });
        const Signal oneAfterAnother = ProcessInBlocks(noise, 256, [&](TBuffer& block) {
            for (TBiquadFilter& filter : alone)
                filter.Process(block);
        });
        EXPECT_EQ(inSeries, oneAfterAnother) << count;
    }
}

TEST(FirstOrderFilter, MatchesItsAnaloguePrototypesWithTheHighpassInverted)
{
    for (double frequency : {0.0, 300.0, 1000.0, 20000.0}) {
        TFirstOrderFilter filter;
        const auto expect = [&](Complex expected, const std::function<void(TBuffer&)>& process) {
            EXPECT_LT(std::abs(Response(frequency, process) - expected), 5e-4) << frequency;
        };
        const Complex s = Analogue(frequency, 1000);
        // One filter serves all four forms, each starting after the impulse of the form before has
        // died away. Since the highpass is inverted, its sum with the lowpass is (1 - s) / (1 +
        // s), the allpass expected below.
        expect(1.0 / (1.0 + s), [&](TBuffer& block) { filter.LowpassInPlace(1000, block); });
        expect(-s / (1.0 + s), [&](TBuffer& block) { filter.HighpassInPlace(1000, block); });
        expect(AnalogueAllpass(frequency, 1000), [&](TBuffer& block) { filter.Allpass(1000, block, block); });
        expect(AnalogueAllpass(frequency, 1000),
               [&](TBuffer& block) { filter.AllpassSweepInPlace(*ToBuffer(Signal(512, 1000)), block); });
    }
}

TEST(ParametricFilter, MatchesItsTransferFunctionAndClampsTheFrequency)
{
    // Pairs the cutoff asked for with the one that the filter really has. 1000 Hz acts as 999 Hz,
    // and 9000 Hz is held at 4995.1 Hz.
    for (auto [asked, cutoff] : {std::pair(1000.0f, 999.0), {9000.0f, 4995.1}}) {
        const auto sweep = ToBuffer(Signal(512, asked));
        for (double frequency : {0.0, 500.0, 1000.0, 6000.0}) {
            TParametricFilter filter(kRate);
            const auto expect = [&](Complex expected, const std::function<void(TBuffer&)>& process) {
                EXPECT_LT(std::abs(Response(frequency, process) - expected), 1e-3) << frequency;
            };
            // The step of the filter's two integrators: about 0.142 for 999 Hz and 0.697 at the
            // upper limit.
            const double f = 2 * std::sin(kPi * cutoff / kRate);
            const Complex z = std::polar(1.0, -2 * kPi * frequency / kRate);
            // `z` stands for a delay of one sample, and the 0.5 is 1 / 2 for the resonance of 2
            // passed below. At 0 Hz `z` is 1 and `poles` is f * f, so the lowpass gives 1 and the
            // other two responses give 0.
            const Complex poles = (1.0 - z) * (1.0 - z) + f * 0.5 * z * (1.0 - z) + f * f * z;
            const Complex low = f * f * z / poles, high = (1.0 - z) * (1.0 - z) / poles;
            expect(low, [&, hertz = asked](TBuffer& block) { filter.Lowpass(hertz, 2, block, block); });
            expect(high, [&, hertz = asked](TBuffer& block) { filter.Highpass(hertz, 2, block, block); });
            expect(low, [&](TBuffer& block) { filter.LowpassSweep(*sweep, 2, block, block); });
            expect(high, [&](TBuffer& block) { filter.HighpassSweep(*sweep, 2, block, block); });
            expect(f * (1.0 - z) / poles, [&](TBuffer& block) { filter.BandpassSweep(*sweep, 2, block, block); });
        }
    }
}

TEST(ParametricFilter, FiltersTogetherAsEachAlone)
{
    // The sizes include a lone filter and odd counts, so a group that cannot be split evenly is
    // covered too.
    for (size_t count : {1, 2, 3, 7}) {
        std::vector<std::unique_ptr<TParametricFilter>> together, alone;
        std::vector<TParametricFilter*> filters;
        std::vector<float> cutoffs;
        std::vector<Signal> signals;
        for (size_t i = 0; i < count; ++i) {
            // `together` owns the filters and `filters` only points at them. Growing the vector
            // moves the owning pointers but not the filters.
            filters.push_back(together.emplace_back(TParametricFilter::Create(kRate)).get());
            alone.push_back(TParametricFilter::Create(kRate));
            cutoffs.push_back(300.0f * static_cast<float>(i + 1));
            signals.push_back(Noise(1024, 1.0f, static_cast<unsigned>(i + 1)));
        }
        for (size_t start = 0; start < 1024; start += 256) {
            std::vector<std::unique_ptr<TBuffer>> blocks;
            std::vector<TBuffer*> buffers;
            for (const Signal& signal : signals)
                buffers.push_back(blocks.emplace_back(ToBuffer(std::span(signal).subspan(start, 256))).get());
            // Each signal is replaced by its filtered form, while the resonance of 1.2 is common
            // to the whole group.
            TParametricFilter::LowpassTogether(filters, cutoffs, 1.2f, buffers);
            for (size_t i = 0; i < count; ++i) {
                const auto expected = ToBuffer(std::span(signals[i]).subspan(start, 256));
                // Runs on a fresh slice of the input, since the grouped call has already
                // overwritten its own.
                alone[i]->Lowpass(cutoffs[i], 1.2f, *expected, *expected);
                EXPECT_EQ(ToSignal(*buffers[i]), ToSignal(*expected)) << count << " filters, number " << i;
            }
        }
    }
}

TEST(ParametricFilter, SweepsAPairAsEachAlone)
{
    using Response = TParametricFilter::Response;
    using Sweep = void (TParametricFilter::*)(const TBuffer&, float, const TBuffer&, TBuffer&);
    const std::pair<Response, Sweep> responses[] = {{Response::Lowpass, &TParametricFilter::LowpassSweep},
                                                    {Response::Highpass, &TParametricFilter::HighpassSweep},
                                                    {Response::Bandpass, &TParametricFilter::BandpassSweep}};
    // Noise scaled to 2000 moves the cutoff at every sample, so a coefficient taken from the wrong
    // frame would show.
    const Signal left = Noise(1024, 1.0f, 1), right = Noise(1024, 1.0f, 2), sweep = Noise(1024, 2000.0f, 3);
    for (auto [response, alone] : responses) {
        TParametricFilter pairLeft(kRate), pairRight(kRate), aloneLeft(kRate), aloneRight(kRate);
        for (size_t start = 0; start < left.size(); start += 256) {
            const auto hertz = ToBuffer(std::span(sweep).subspan(start, 256));
            const auto leftIn = ToBuffer(std::span(left).subspan(start, 256));
            // The right channel is filtered in place and the left into a buffer of its own, so
            // both arrangements are tested in one call. The reference copy has to be made before
            // the call overwrites this buffer.
            const auto rightInPlace = ToBuffer(std::span(right).subspan(start, 256));
            const auto expectedRight = ToBuffer(ToSignal(*rightInPlace));
            TBuffer leftOut(256, kRate), expectedLeft(256, kRate);
            (aloneLeft.*alone)(*hertz, 2, *leftIn, expectedLeft);
            (aloneRight.*alone)(*hertz, 2, *expectedRight, *expectedRight);
            TParametricFilter::SweepPair(response, *hertz, 2, {pairLeft, *leftIn, leftOut},
                                         {pairRight, *rightInPlace, *rightInPlace});
            EXPECT_EQ(ToSignal(leftOut), ToSignal(expectedLeft)) << static_cast<int>(response);
            EXPECT_EQ(ToSignal(*rightInPlace), ToSignal(*expectedRight)) << static_cast<int>(response);
        }
    }
}

// Every pairing of responses, over blocks of several chunks and one of a single sample, with a channel in place.
TEST(ParametricFilter, SweepsAPairInSeriesAsOneStageAfterTheOther)
{
    using Response = TParametricFilter::Response;
    const Response responses[] = {Response::Lowpass, Response::Highpass, Response::Bandpass};
    // 1001 samples make five blocks of 200 and a last one of a single sample.
    const Signal left = Noise(1001, 1.0f, 1), right = Noise(1001, 1.0f, 2), sweep = Noise(1001, 2000.0f, 3);
    for (const Response first : responses) {
        for (const Response second : responses) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(first) << " " << static_cast<int>(second));
            // In these arrays index 0 is the left channel and 1 the right. The series and the
            // reference have filters of their own, whose states carry over all six blocks.
            TParametricFilter seriesFirst[] = {TParametricFilter(kRate), TParametricFilter(kRate)};
            TParametricFilter seriesSecond[] = {TParametricFilter(kRate), TParametricFilter(kRate)};
            TParametricFilter pairFirst[] = {TParametricFilter(kRate), TParametricFilter(kRate)};
            TParametricFilter pairSecond[] = {TParametricFilter(kRate), TParametricFilter(kRate)};
            for (size_t start = 0; start < left.size();) {
                const size_t frames = start == 1000 ? 1 : 200;
                const auto slice = [&](const Signal& signal) {
                    return ToBuffer(std::span(signal).subspan(start, frames));
                };
                const auto hertz = slice(sweep), leftIn = slice(left), rightInPlace = slice(right);
                const auto expectedLeft = slice(left), expectedRight = slice(right);
                TBuffer leftOut(frames, kRate);
                // The second stage runs with the sweep multiplied by 1.2; the 2 after it is the
                // resonance of both stages.
                TParametricFilter::SweepPairInSeries(first, second, *hertz, 1.2f, 2,
                                                     {seriesFirst[0], seriesSecond[0], *leftIn, leftOut},
                                                     {seriesFirst[1], seriesSecond[1], *rightInPlace, *rightInPlace});
                TParametricFilter::SweepPair(first, *hertz, 2, {pairFirst[0], *expectedLeft, *expectedLeft},
                                             {pairFirst[1], *expectedRight, *expectedRight});
                // The sweep is scaled in place, so this must come after the series call and the
                // first reference stage, which both need it unscaled. A sweep value of 1000
                // becomes 1200 for the second stage.
                hertz->Scale(1.2f);
                TParametricFilter::SweepPair(second, *hertz, 2, {pairSecond[0], *expectedLeft, *expectedLeft},
                                             {pairSecond[1], *expectedRight, *expectedRight});
                EXPECT_EQ(ToSignal(leftOut), ToSignal(*expectedLeft));
                EXPECT_EQ(ToSignal(*rightInPlace), ToSignal(*expectedRight));
                start += frames;
            }
        }
    }
}

TEST(Phaser, AddsSixAllpassesThatSpreadWithTheSweep)
{
    TPhaser phaser;
    phaser.SetDepth(0.8f);
    phaser.SetRange(200, 600);
    for (double frequency : {100.0, 700.0, 4000.0}) {
        // The wet path is the depth times six allpasses in a row. The dry signal is added to it,
        // which is why 1.0 + wet is expected; near 0 Hz that comes to 1.8.
        Complex wet = 0.8;
        // With a sweep of 0.25 over the range 200 to 600 the lowest stage sits at 200 + 0.25 * 400
        // = 300 Hz, and the others lie above it.
        for (double stage : {300, 600, 1000, 1600, 2600, 4400})
            wet *= AnalogueAllpass(frequency, stage);
        const Complex response =
            Response(frequency, [&](TBuffer& block) { phaser.Process(block, *ToBuffer(Signal(512, 0.25f)), block); });
        EXPECT_LT(std::abs(response - (1.0 + wet)), 2e-3) << frequency;
    }
}

// Blocks longer than a chunk of the phaser, with sides of their own depth, range and sweep, and sides that share the
// sweep, where the pair looks their coefficients up once, or share it for a while.
TEST(Phaser, RunsAPairAsEachAlone)
{
    const Signal leftSweep = Noise(1000, 0.5f, 3);
    Signal partlyShared = leftSweep;
    // Samples 300 to 419 differ from the left sweep. The second block thus starts shared and ends
    // apart, and the third starts apart and becomes shared again.
    std::fill(partlyShared.begin() + 300, partlyShared.begin() + 420, 0.25f);
    // Own range and own sweep; both shared; a sweep shared in part; and one sweep with ranges 1 Hz
    // apart, where the right side must not be given the left side's coefficients.
    const struct {
        float rightLow, rightHigh;
        Signal rightSweep;
    } cases[] = {
        {80, 1000, Noise(1000, 0.5f, 4)}, {200, 600, leftSweep}, {200, 600, partlyShared}, {200, 601, leftSweep}};
    for (const auto& [rightLow, rightHigh, rightSweep] : cases) {
        TPhaser pairLeft, pairRight, aloneLeft, aloneRight;
        for (TPhaser* phaser : {&pairLeft, &aloneLeft}) {
            phaser->SetDepth(0.8f);
            phaser->SetRange(200, 600);
        }
        for (TPhaser* phaser : {&pairRight, &aloneRight}) {
            // The depths differ in every case, so sides that share coefficients must still mix
            // with their own depth.
            phaser->SetDepth(0.5f);
            phaser->SetRange(rightLow, rightHigh);
        }
        const Signal left = Noise(1000, 1.0f, 1), right = Noise(1000, 1.0f, 2);
        for (size_t start = 0; start < left.size(); start += 200) {
            const auto block = [&](const Signal& signal) { return ToBuffer(std::span(signal).subspan(start, 200)); };
            const auto leftIn = block(left), rightInPlace = block(right), expectedRight = block(right);
            // Each run gets its own copy of the sweep. The copies are compared at the end as well,
            // so whatever a run leaves in them has to agree.
            const auto pairLeftSweep = block(leftSweep), pairRightSweep = block(rightSweep);
            const auto aloneLeftSweep = block(leftSweep), aloneRightSweep = block(rightSweep);
            TBuffer leftOut(200, kRate), expectedLeft(200, kRate);
            aloneLeft.Process(*leftIn, *aloneLeftSweep, expectedLeft);
            aloneRight.Process(*expectedRight, *aloneRightSweep, *expectedRight);
            TPhaser::ProcessPair(pairLeft, {*leftIn, *pairLeftSweep, leftOut}, pairRight,
                                 {*rightInPlace, *pairRightSweep, *rightInPlace});
            EXPECT_EQ(ToSignal(leftOut), ToSignal(expectedLeft));
            EXPECT_EQ(ToSignal(*rightInPlace), ToSignal(*expectedRight));
            EXPECT_EQ(ToSignal(*pairLeftSweep), ToSignal(*aloneLeftSweep));
            EXPECT_EQ(ToSignal(*pairRightSweep), ToSignal(*aloneRightSweep));
        }
    }
}

TEST(SpectrumSplitter, GivesAFourthOrderLowBandAndTheRest)
{
    TSpectrumSplitter splitter;
    splitter.SetCrossover(kRate, 500);
    TBuffer other(512, kRate);
    for (double frequency : {0.0, 500.0, 2000.0}) {
        const Complex s = Analogue(frequency, 500);
        // Two equal second-order lowpasses in a row, hence the power of -2. The high band is the
        // input minus the low band, not a steep filter of its own: at the crossover the low band
        // is -0.424 and the high band therefore 1.424.
        const Complex low = std::pow(s * s + 2 * std::sinh(0.5 / 0.707) * s + 1.0, -2);
        // First the low band and then the high band takes the place of the input, so the splitter
        // must have read each input sample before it writes over it.
        EXPECT_LT(std::abs(Response(frequency, [&](TBuffer& b) { splitter.Split(b, b, other); }) - low), 1e-4);
        EXPECT_LT(std::abs(Response(frequency, [&](TBuffer& b) { splitter.Split(b, other, b); }) - (1.0 - low)), 1e-4);
    }
}

TEST(SpectrumSplitter, SplitsAPairAsEachAlone)
{
    TSpectrumSplitter aloneLeft, aloneRight, pairLeft, pairRight;
    // Left and right have different crossovers, so coefficients swapped between the channels would
    // show.
    for (auto [splitter, hertz] :
         {std::pair(&aloneLeft, 300.0f), {&pairLeft, 300.0f}, {&aloneRight, 2000.0f}, {&pairRight, 2000.0f}})
        splitter->SetCrossover(kRate, hertz);
    const Signal left = Noise(1024, 1.0f, 1), right = Noise(1024, 1.0f, 2);
    for (size_t start = 0; start < left.size(); start += 256) {
        const auto leftIn = ToBuffer(std::span(left).subspan(start, 256));
        const auto rightIn = ToBuffer(std::span(right).subspan(start, 256));
        TBuffer leftLow(256, kRate), leftHigh(256, kRate), rightHigh(256, kRate);
        TBuffer expectedLeftLow(256, kRate), expectedLeftHigh(256, kRate), expectedRightHigh(256, kRate);
        // Copied before the pair runs, because the pair overwrites `rightIn` with its low band.
        const auto expectedRightLow = ToBuffer(ToSignal(*rightIn));
        aloneLeft.Split(*leftIn, expectedLeftLow, expectedLeftHigh);
        aloneRight.Split(*expectedRightLow, *expectedRightLow, expectedRightHigh);
        // The right side's low band takes the place of its input.
        TSpectrumSplitter::SplitPair(pairLeft, {*leftIn, leftLow, leftHigh}, pairRight,
                                     {*rightIn, *rightIn, rightHigh});
        EXPECT_EQ(ToSignal(leftLow), ToSignal(expectedLeftLow));
        EXPECT_EQ(ToSignal(leftHigh), ToSignal(expectedLeftHigh));
        EXPECT_EQ(ToSignal(*rightIn), ToSignal(*expectedRightLow));
        EXPECT_EQ(ToSignal(rightHigh), ToSignal(expectedRightHigh));
    }
}

} // namespace
