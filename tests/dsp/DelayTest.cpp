/*
 * Checks delay lines, the echo and comb filters built on delays, and a feedback delay network.
 * Some tests feed an impulse or a ramp and compare the output with taps worked out by hand; others
 * run two objects that must agree, such as a reset one against a fresh one or a lengthened one
 * against one that was long from the start. The network is also held against a plain model that
 * computes one frame at a time. Exact equality is used where both sides must do the same
 * arithmetic, and a small tolerance where rounding may differ. Noise comes from fixed seeds, so
 * paired runs hear the same input.
 */
#include "dsp/TDelayEffect.h"
#include "dsp/TFeedbackDelayNetwork.h"
#include "dsp/TTapeShaper.h"
#include "dsp/TUniversalCombFilter.h"
#include "support/dsp/Signals.h"
#include "support/foundation/AllocationCounter.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numeric>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

constexpr float kRate = kNominalSampleRate;
using Taps = std::map<size_t, float>;

// Maps the frame of each nonzero sample to its value. Nothing is rounded away, so even a tiny
// residue shows up as an extra tap and fails a comparison.
Taps TapsOf(const Signal& response)
{
    Taps taps;
    for (size_t i = 0; i < response.size(); ++i) {
        if (response[i] != 0)
            taps[i] = response[i];
    }
    return taps;
}

TEST(Delay, ReadsWholeAndFractionalDelaysAcrossTheWrap)
{
    TDelay line(5, kRate, Interpolation::Linear);
    // The five samples asked for become a ring of eight, so the ten written below wrap and leave 3
    // to 10 in it.
    EXPECT_EQ(line.GetLength(), 8u);
    line.Write(*ToBuffer({1, 2, 3, 4, 5}));
    line.Write(*ToBuffer({6, 7, 8, 9, 10}));
    EXPECT_EQ(line.ReadSample(0), 10);
    // Delay 2 is the sample 8 and delay 3 is 7, so a quarter of the way between them is 7.75.
    EXPECT_EQ(line.ReadSample(2.25f), 7.75f);
    // A negative delay carries on the line through the two newest samples: 10 + (10 - 9) = 11.
    EXPECT_EQ(line.ReadSample(-1), 11);

    TBuffer out(3, kRate);
    // For a block the delay counts from its last sample, which is 10 - 2 = 8 here, and the earlier
    // samples lead up to it.
    line.Read(out, 2);
    EXPECT_EQ(ToSignal(out), (Signal{6, 7, 8}));
    line.ReadInterpolated(out, 1.25f);
    EXPECT_EQ(ToSignal(out), (Signal{6.75f, 7.75f, 8.75f}));
    line.ReadSeconds(out, 3 / kRate);
    EXPECT_LT(LargestDifference(ToSignal(out), Signal{5, 6, 7}), 1e-5);
    // Here each delay counts from the newest sample whatever its place in the block: 0, 0.5 and 4
    // samples back from 10 give 10, 9.5 and 6.
    line.ReadModulatedSeconds(out, *ToBuffer({0, 0.5f / kRate, 4 / kRate}));
    EXPECT_LT(LargestDifference(ToSignal(out), Signal{10, 9.5f, 6}), 1e-5);

    // A buffer at another sample rate than the line's gets silence from these reads, not samples
    // at the wrong speed.
    TBuffer otherRate(3, 48000);
    line.Read(otherRate, 0);
    line.ReadInterpolated(otherRate, 0.5f);
    line.ReadModulated(otherRate, out);
    EXPECT_EQ(otherRate.Peak(), 0);
}

/// Everything a delay can be asked, at delays that reach before a reset, inside the ring and beyond it.
Signal EveryRead(const TDelay& line)
{
    Signal reads;
    TBuffer out(5, kRate);
    for (const unsigned delay : {0u, 2u, 6u, 13u, 15u, 20u}) {
        line.Read(out, delay);
        const Signal block = ToSignal(out);
        reads.insert(reads.end(), block.begin(), block.end());
        // A null pointer is accepted, as the block may not be available in one piece; when a
        // pointer does come back, it must show the same samples as Read.
        if (const float* inPlace = line.ReadInPlace(out.GetSize(), delay)) {
            EXPECT_EQ(Signal(inPlace, inPlace + out.GetSize()), block) << delay;
        }
        line.ReadInterpolated(out, static_cast<float>(delay) + 0.5f);
        const Signal between = ToSignal(out);
        reads.insert(reads.end(), between.begin(), between.end());
        reads.push_back(line.ReadWholeSample(delay));
    }
    return reads;
}

// A reset leaves the ring as it was, so whatever was written before it must still read as silence.
TEST(Delay, ReadsAsNewAfterAReset)
{
    // Zero reads straight after the reset, 15 to 17 lie around the length asked for, and 40 writes
    // past it more than twice.
    for (const size_t writtenSince : {0, 1, 4, 9, 15, 16, 17, 40}) {
        TDelay reset(16, kRate, Interpolation::Linear), fresh(16, kRate, Interpolation::Linear);
        // The 21 samples exceed the 16 asked for, so old sound lies in the line when it is reset,
        // and the next write does not start where a fresh line's does.
        reset.Write(*ToBuffer(Noise(21, 1, 3)));
        reset.Reset();
        const Signal since = Noise(writtenSince, 1, 4);
        // Through both ways of writing, which the two lines take in turn.
        for (size_t i = 0; i < since.size(); ++i) {
            // Both lines get each sample, but by opposite calls: for i = 0 the reset line uses
            // Write and the fresh one WriteSample, and for i = 1 and 2 it is the other way round.
            const bool resetTakesSamples = i % 3 != 0;
            (resetTakesSamples ? reset : fresh).WriteSample(since[i]);
            (resetTakesSamples ? fresh : reset).Write(*ToBuffer({since[i]}));
        }
        EXPECT_EQ(EveryRead(reset), EveryRead(fresh)) << writtenSince << " written since";
    }
}

// Reads the first two fields of Linux's statm, which count pages, not bytes. If the file cannot be
// read, both stay zero and the lower bound in the test below fails.
long ResidentPages()
{
    long total = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> total >> resident;
    return resident;
}

// A song holds hundreds of long echo lines that never sound; each written sample brings in its own page alone.
TEST(Delay, ALongLineTakesNoMemoryUntilItIsWritten)
{
    constexpr int kLines = 256;
    const long pagesBefore = ResidentPages();
    std::vector<std::unique_ptr<TDelay>> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(TDelay::Create(static_cast<unsigned>(2 * kRate), kRate, Interpolation::None));
    // Two seconds take 88200 floats, over 80 pages of 4 KiB for each line, so clearing or touching
    // the samples on creation would far exceed this limit of 64. The limit leaves room for the
    // objects themselves.
    EXPECT_LT(ResidentPages() - pagesBefore, kLines / 4);

    const long pagesUnwritten = ResidentPages();
    for (const auto& line : lines)
        line->WriteSample(1);
    // One written sample must bring in at least one page per line, 256 in all; the upper bound of
    // 320 shows that it brings in hardly more.
    EXPECT_GE(ResidentPages() - pagesUnwritten, kLines);
    EXPECT_LT(ResidentPages() - pagesUnwritten, kLines + kLines / 4);
}

TEST(DelayEffect, MixesAFixedTapWithAMovingOneThatFeedsBack)
{
    const auto run = [](std::unique_ptr<TWaveShaper> filter) {
        TDelayEffect effect(1000, 500);
        effect.SetFeedbackFilter(std::move(filter));
        effect.SetMix(0.25f);
        effect.SetFeedback(-0.5f);
        // The taps expected below stand still, so the delay must not glide during the single block
        // that is run; the time is set twice to the same value before it.
        effect.SetDelayTime(100);
        effect.SetDelayTime(100);
        const auto buffer = ToBuffer(Impulse(240));
        // Input and output are the same buffer, so the effect must take in a sample before it
        // overwrites it.
        effect.Process(*buffer, *ToBuffer(Signal(240, 1)), *buffer);
        return ToSignal(*buffer);
    };
    // The fixed tap at 67 is weighted by 1 - 0.25 and the moving one at 117 by 0.25. Only the
    // moving tap feeds back, by -0.5 and before the mix weight, so both taps repeat 117 frames
    // later. A third round would start at 234 + 67 = 301, past the end.
    Signal expected(240);
    expected[67] = 0.75f;
    expected[117] = 0.25f;
    expected[117 + 67] = -0.5f * 0.75f;
    expected[117 + 117] = -0.5f * 0.25f;
    EXPECT_LT(LargestDifference(run(nullptr), expected), 1e-5);

    const Signal shaped = run(TTapeShaper::Create(0.75f, 0.2f));
    // The fixed tap stays as it was. Frame 118 is silent without the shaper and comes too early
    // for any feedback, so its negative value shows that the shaper works on the moving tap before
    // the mix.
    EXPECT_NEAR(shaped[67], 0.75f, 1e-5);
    EXPECT_LT(shaped[118], -0.05f);
}

TEST(DelayEffect, GlidesToANewTimeOverOneBlock)
{
    // With a rising line as input, input minus output is the delay.
    Signal line(1200);
    std::iota(line.begin(), line.end(), 0.0f);
    TDelayEffect effect(1000, 500);
    effect.SetMix(0.5f);
    effect.SetDelayTime(100);
    const Signal output = ProcessInBlocks(line, 400, [&](TBuffer& block) {
        // The input's value equals its frame number, so 400 marks the start of the second block,
        // where the new time is set.
        if (block.GetData()[0] == 400)
            effect.SetDelayTime(200);
        effect.Process(block, *ToBuffer(Signal(400, 1)), block);
    });
    // An even mix gives the mean of the two taps: (67 + 117) / 2 = 92 for the old time. The new
    // one gives 167, and frame 600, halfway through the block, lies midway at 129.5.
    for (auto [frame, delay] : {std::pair(400, 92.0), {600, 129.5}, {800, 167.0}, {1199, 167.0}})
        EXPECT_NEAR(line[frame] - output[frame], delay, 0.01) << frame;
}

TEST(CombFilter, GivesTheTextbookImpulseResponses)
{
    const std::pair<CombMode, Taps> cases[] = {
        {CombMode::Feedforward, {{0, 1}, {4, 0.5f}}},
        {CombMode::Feedback, {{0, 1}, {4, 0.5f}, {8, 0.25f}, {12, 0.125f}}},
        {CombMode::Allpass, {{0, 0.5f}, {4, 0.75f}, {8, -0.375f}, {12, 0.1875f}}}};
    for (const auto& [mode, taps] : cases) {
        // Blocks of 7 are longer than the delay of 4, so a block must hear its own earlier output,
        // and the taps at 8 and 12 depend on state carried into the second block. The allpass taps
        // are g = 0.5, then 1 - g² = 0.75, then each times -g.
        TUniversalCombFilter comb(mode, 4, 7);
        EXPECT_EQ(TapsOf(ProcessInBlocks(Impulse(14), 7, [&](TBuffer& block) { comb.ProcessInPlace(block); })), taps);
    }
}

/// A network of as many lines as cutoffs, the first half on the left and the rest on the right.
constexpr unsigned kMostLines = 8;
using Rows = std::array<std::array<float, kMostLines>, kMostLines>;

/// Each line fed by some others, no two alike.
constexpr Rows kScattered{{{0, .5f, .2f, 0, .1f, 0, -.1f, 0},
                           {-.4f, 0, 0, .3f, 0, .1f, 0, 0},
                           {.1f, 0, .3f, -.5f, 0, 0, .1f, 0},
                           {0, .6f, .2f, 0, 0, -.1f, 0, .1f},
                           {.1f, 0, 0, .1f, 0, .4f, 0, -.3f},
                           {0, -.1f, .1f, 0, .3f, 0, .2f, 0},
                           {0, 0, .1f, 0, -.2f, .3f, 0, .4f},
                           {.1f, 0, 0, -.1f, 0, 0, .5f, .2f}}};
/// Each side's four lines fed by the same four, as a reverb's are.
constexpr Rows kSideBySide{{{.3f, -.2f, .1f, .2f, 0, 0, 0, 0},
                            {-.1f, .4f, -.2f, .1f, 0, 0, 0, 0},
                            {.2f, .1f, -.3f, .1f, 0, 0, 0, 0},
                            {-.2f, -.1f, .2f, .3f, 0, 0, 0, 0},
                            {0, 0, 0, 0, .2f, .3f, -.1f, .2f},
                            {0, 0, 0, 0, -.3f, .1f, .2f, .1f},
                            {0, 0, 0, 0, .1f, -.2f, .3f, -.2f},
                            {0, 0, 0, 0, .2f, .1f, .1f, -.3f}}};
/// Every line fed by all eight.
constexpr Rows kEveryLine{{{.1f, -.1f, .1f, .1f, -.1f, .1f, .1f, -.1f},
                           {-.1f, .1f, .1f, -.1f, .1f, .1f, -.1f, .1f},
                           {.1f, .1f, -.1f, .1f, .1f, -.1f, .1f, .1f},
                           {.1f, -.1f, .1f, -.1f, .1f, .1f, .1f, -.1f},
                           {-.1f, .1f, .1f, .1f, -.1f, .1f, -.1f, .1f},
                           {.1f, .1f, -.1f, .1f, .1f, -.1f, .1f, .1f},
                           {.1f, -.1f, .1f, .1f, -.1f, .1f, -.1f, .1f},
                           {-.1f, .1f, .1f, -.1f, .1f, .1f, .1f, -.1f}}};

// Runs the network once over the whole input and compares it with a model that keeps everything
// written to each line. The number of cutoffs sets the number of lines and must be even, at most
// eight, as the lines are split evenly between two sides.
void ExpectModelOnTwoChannels(const std::vector<float>& lowpasses, const Rows& rows = kScattered)
{
    // Rings of two lengths, which wrap at different samples of a block.
    const float longest[kMostLines] = {100, 100, 200, 100, 100, 300, 100, 100};
    const unsigned delays[kMostLines] = {300, 451, 97, 1000, 211, 643, 130, 777};
    const float inputGains[kMostLines] = {1, .5f, -.7f, .2f, .4f, -.3f, .8f, .6f};
    const float decayGains[kMostLines] = {.9f, 1, .8f, .7f, .85f, .75f, .95f, .8f};
    const auto lines = static_cast<unsigned>(lowpasses.size());
    std::vector<float> matrix;
    // Takes the top left corner of the table, row after row; row j holds the weights with which
    // the lines' outputs feed line j.
    for (unsigned j = 0; j < lines; ++j)
        matrix.insert(matrix.end(), rows[j].begin(), rows[j].begin() + lines);
    constexpr unsigned kFrames = 20000;
    // The whole input is one block of 20000 frames, far longer than the shortest delay, so the
    // network has to feed back within the block.
    TFeedbackDelayNetwork network(lines, longest, kFrames, kRate);
    network.SetDelayLengths(delays);
    network.SetFeedbackMatrix(matrix.data());
    network.SetLineInputGains(inputGains);
    network.SetLineDecayGains(decayGains);
    network.SetFirstOrderCutoffs(lowpasses.data());
    network.SetUniformOutputGain(0.5f);
    network.SetDirectGain(0.25f);

    const Signal in[] = {Noise(kFrames, 1, 1), Noise(kFrames, 1, 2)};
    std::vector<Signal> written(lines), expected(2, Signal(kFrames));
    std::vector<TFirstOrderFilter> filters(lines);
    // Each history begins with as many zeros as its delay, so index i is what was written that
    // many frames before. For the delay of 97, frame 97 reads the sample that frame 0 pushed.
    for (unsigned j = 0; j < lines; ++j) {
        written[j].resize(delays[j]);
        filters[j].SetCoefficient(kRate, lowpasses[j]);
    }
    const unsigned perSide = lines / 2;
    for (unsigned i = 0; i < kFrames; ++i) {
        std::vector<float> y(lines);
        // The outputs of all lines are worked out before anything is pushed, because every line
        // may be fed by any other in the same frame. A cutoff of 0 means no damping, so the filter
        // is skipped.
        for (unsigned j = 0; j < lines; ++j)
            y[j] = decayGains[j] * (lowpasses[j] != 0 ? filters[j].GetSection().Lowpass(written[j][i]) : written[j][i]);
        // The sum starts from the line's own input: lines below perSide take the left channel and
        // the others the right.
        for (unsigned j = 0; j < lines; ++j)
            written[j].push_back(
                std::inner_product(y.begin(), y.end(), matrix.begin() + lines * j, inputGains[j] * in[j / perSide][i]));
        for (unsigned c = 0; c < 2; ++c)
            expected[c][i] =
                0.5f * std::accumulate(y.begin() + c * perSide, y.begin() + (c + 1) * perSide, 0.0f) + 0.25f * in[c][i];
    }

    const auto left = ToBuffer(in[0]), right = ToBuffer(in[1]);
    TBuffer* channels[] = {left.get(), right.get()};
    network.ProcessChannels(channels, channels, 2);
    // The network may add in another order than the model, so the outputs are compared within a
    // tolerance, not bit for bit.
    EXPECT_LT(LargestDifference(ToSignal(*left), expected[0]), 1e-5) << lines << " lines, " << lowpasses[0];
    EXPECT_LT(LargestDifference(ToSignal(*right), expected[1]), 1e-5) << lines << " lines, " << lowpasses[0];
}

// Lines are damped eight or four side by side, and one by one where fewer are left. Four lines of a side that are fed
// by the same lines are fed in one pass.
TEST(FeedbackDelayNetwork, MatchesASampleBySampleModelOnTwoChannels)
{
    const std::vector<float> cases[] = {{0, 2000, 0, 500},
                                        {3000, 2000, 1000, 500},
                                        {3000, 2000, 1000, 500, 4000, 800, 1500, 6000},
                                        {3000, 2000, 1000, 0, 4000, 800, 1500, 6000}};
    for (const auto& lowpasses : cases)
        ExpectModelOnTwoChannels(lowpasses);
    ExpectModelOnTwoChannels(cases[2], kSideBySide);
    ExpectModelOnTwoChannels(cases[3], kEveryLine);
}

// The input's filter rides with the first four or eight lines that are damped, and runs alone where fewer are, in
// sub-blocks as short as the shortest delay, which here leave a few samples over the lanes' runs of four.
TEST(FeedbackDelayNetwork, FiltersItsInputInTheLinesPassExactlyAsTheFilterAloneWould)
{
    const float longest[] = {100, 100, 100, 100, 100, 100, 100, 100};
    // The shortest delay, 97 = 24 * 4 + 1, is among the first four, so the cases with four lines
    // or more use it.
    const unsigned delays[] = {300, 451, 97, 1000, 211, 643, 130, 777};
    const std::vector<float> cases[] = {{0, 0},
                                        {0, 2000, 0, 500},
                                        {3000, 2000, 1000, 500},
                                        {3000, 2000, 1000, 500, 4000, 800, 1500, 6000},
                                        {3000, 2000, 1000, 0, 4000, 800, 1500, 6000}};
    constexpr unsigned kBlock = 1024;
    for (const auto& lowpasses : cases) {
        const auto lines = static_cast<unsigned>(lowpasses.size());
        // Line j is fed only by line j + 1, and the last by the first, each at 0.6, so the sound
        // passes through all lines and dies away.
        std::vector<float> matrix(lines * lines);
        for (unsigned j = 0; j < lines; ++j)
            matrix[j * lines + (j + 1) % lines] = 0.6f;
        const auto make = [&] {
            auto network = std::make_unique<TFeedbackDelayNetwork>(lines, longest, kBlock, kRate);
            network->SetDelayLengths(delays);
            network->SetFeedbackMatrix(matrix.data());
            network->SetFirstOrderCutoffs(lowpasses.data());
            return network;
        };
        // Both sides, and what fed them, block after block.
        const auto run = [&](bool filtersTogether) {
            const auto network = make();
            // One filter serves the whole run, so its state must carry from block to block in the
            // same way on both paths.
            TBiquadFilter filter;
            filter.SetPeak(kRate, 3000, 0.33f, -6);
            const Signal input = Noise(4 * kBlock, 0.5f, 3);
            Signal heard;
            for (size_t first = 0; first < input.size(); first += kBlock) {
                const auto fed = ToBuffer(std::span(input).subspan(first, kBlock));
                TBuffer left(kBlock, kRate), right(kBlock, kRate);
                TBuffer* outputs[] = {&left, &right};
                if (filtersTogether) {
                    network->ProcessChannelsFiltered(*fed, filter, outputs, 2);
                } else {
                    filter.Process(*fed);
                    const TBuffer* inputs[] = {fed.get(), fed.get()};
                    network->ProcessChannels(inputs, outputs, 2);
                }
                // The input buffer is compared too: the filtered call must leave the filtered
                // signal in it, just as the separate filter pass does.
                for (const TBuffer* buffer : {fed.get(), &left, &right})
                    heard.insert(heard.end(), buffer->GetData(), buffer->GetData() + kBlock);
            }
            return heard;
        };
        EXPECT_EQ(run(true), run(false)) << lines << " lines, " << lowpasses[0];
    }
}

TEST(FeedbackDelayNetwork, TakesDelaysShorterThanTheBlockAndClampsThoseThatDoNotFit)
{
    const float longest = 100, feedback = 0.5f, shortEcho = 30.01f;
    TFeedbackDelayNetwork network(1, &longest, 2048, kRate);
    network.SetFeedbackMatrix(&feedback);
    // The reset clears what the previous measurement left in the line, which would otherwise show
    // up as extra taps.
    const auto taps = [&](size_t frames) {
        network.Reset();
        return TapsOf(ProcessInBlocks(Impulse(frames), 2048, [&](TBuffer& block) { network.Process(block, block); }));
    };
    network.SetDelayTimes(&shortEcho);
    // 30.01 ms is 1323.4 samples and becomes 1323. The second echo, at 2646, comes from a line
    // shorter than the block of 2048.
    EXPECT_EQ(taps(4096), (Taps{{1323, 1}, {2646, 0.5f}, {3969, 0.25f}}));

    // A delay of 0 is raised to one sample, since a line cannot feed back within the same frame.
    // The overlong one is cut to 8192, the next power of two above the 4410 samples of 100 ms plus
    // a block of 2048.
    const unsigned none = 0, tooLong = 1'000'000;
    network.SetDelayLengths(&none);
    EXPECT_EQ(taps(3), (Taps{{1, 1}, {2, 0.5f}}));
    network.SetDelayLengths(&tooLong);
    EXPECT_EQ(taps(10'000), (Taps{{8192, 1}}));
}

TEST(FeedbackDelayNetwork, SoundsAsNewAfterAReset)
{
    const float longest[] = {50, 70}, matrix[] = {0, 0.6f, -0.6f, 0};
    const auto make = [&] {
        auto network = std::make_unique<TFeedbackDelayNetwork>(2, longest, 128, kRate);
        network->SetFeedbackMatrix(matrix);
        return network;
    };
    const auto run = [](TFeedbackDelayNetwork& network, const Signal& in) {
        return ProcessInBlocks(in, 128, [&](TBuffer& block) { network.Process(block, block); });
    };
    const auto reset = make(), fresh = make();
    // 20'000 samples go round the longer line of 3087 samples more than six times, so both lines
    // are full of old sound before the reset.
    run(*reset, Noise(20'000, 1, 5));
    reset->Reset();
    const Signal in = Noise(12'000, 1, 6);
    EXPECT_EQ(run(*reset, in), run(*fresh, in));
}

/// A network run in blocks through a series of delays, each held for some blocks; a line that is too short for the
/// next delay is lengthened first, as the echo does.
struct DelaySteps {
    static constexpr unsigned kBlock = 4096;

    Signal Run(TFeedbackDelayNetwork& network) const
    {
        Signal output;
        for (const auto& [ms, blocks] : steps) {
            // The check comes before the delay is set, because a delay that does not fit would be
            // clamped and the output would differ.
            if (!network.HoldsDelayTimes(&ms))
                network.LengthenLines(&ms);
            network.SetDelayTimes(&ms);
            // The seed is the length of the output so far, so each step gets other noise while two
            // networks run through the same steps hear the same.
            const Signal part = ProcessInBlocks(Noise(blocks * kBlock, 1, static_cast<unsigned>(output.size())), kBlock,
                                                [&](TBuffer& block) { network.Process(block, block); });
            output.insert(output.end(), part.begin(), part.end());
        }
        return output;
    }

    std::vector<std::pair<float, size_t>> steps;
};

std::unique_ptr<TFeedbackDelayNetwork> MakeNetwork(float lineMs, float feedback, float cutoff)
{
    auto network = std::make_unique<TFeedbackDelayNetwork>(1, &lineMs, DelaySteps::kBlock, kRate);
    network->SetFeedbackMatrix(&feedback);
    network->SetParametricCutoffs(&cutoff);
    return network;
}

// Lines sized to their delay, here shorter than the block, and lengthened as it grows sound as lines that were long
// from the start, for as far back as they held the signal.
TEST(FeedbackDelayNetwork, LengthensItsLinesWithoutChangingASample)
{
    // The delays also go back to 30 and up to 150 again, so a line must keep its older samples
    // while a shorter delay is in use.
    const DelaySteps steps{{{30, 3}, {80, 4}, {150, 2}, {30, 2}, {150, 2}}};
    const auto sized = MakeNetwork(30, 0.5f, 2000), longest = MakeNetwork(2000, 0.5f, 2000);
    EXPECT_EQ(steps.Run(*sized), steps.Run(*longest));
}

// Beyond what the shorter line held it reads as a line after a reset: silence, until the signal since comes round.
TEST(FeedbackDelayNetwork, ReadsWhatALengthenedLineNeverHeldAsSilence)
{
    const DelaySteps steps{{{150, 4}, {1000, 12}}};
    // With feedback and cutoff at 0 the output is just the delayed input, so a silent stretch
    // means that nothing was there to read.
    const auto sized = MakeNetwork(150, 0, 0), longest = MakeNetwork(2000, 0, 0);
    const Signal heard = steps.Run(*sized), expected = steps.Run(*longest);
    // The 150 ms line and a block held 16384 samples, and a delay of 1000 ms reaches 44100 back.
    const size_t change = 4 * DelaySteps::kBlock, silentUntil = change + 44100 - 16384;
    const auto at = [](const Signal& signal, size_t first, size_t end) {
        return Signal(signal.begin() + static_cast<ptrdiff_t>(first), signal.begin() + static_cast<ptrdiff_t>(end));
    };
    EXPECT_EQ(at(heard, 0, change), at(expected, 0, change));
    EXPECT_EQ(at(heard, change, silentUntil), Signal(silentUntil - change));
    EXPECT_EQ(at(heard, silentUntil, heard.size()), at(expected, silentUntil, heard.size()));
}

TEST(FeedbackDelayNetwork, SwitchesItsResonantFilterInAndOutWithoutAllocating)
{
    const float delay = 10;
    TFeedbackDelayNetwork network(1, &delay, 128, kRate);
    for (auto [cutoff, gain] : {std::pair(1000.0f, 1.2f), {0.0f, 1.0f}}) {
        // The counter lives for one pass of the loop and is read before the signals below are
        // made, as those allocate on their own.
        const AllocationCounter allocations;
        network.SetParametricCutoffs(&cutoff);
        // The network was built for blocks of 128, and 8192 is far more than its 441-sample delay;
        // even so the change must not allocate.
        network.SetBlockSize(8192);
        EXPECT_EQ(allocations.GetCount(), 0u);
        const Signal output =
            ProcessInBlocks(Sine(8192, 1000), 8192, [&](TBuffer& block) { network.Process(block, block); });
        // With the cutoff at 1000 Hz a sine of that frequency comes out 1.2 times as strong; the
        // second pass sets the cutoff to 0 on the same network, and the gain must return to 1.
        EXPECT_NEAR(AmplitudeAt(output, 1000), gain, 0.01);
    }
}

} // namespace
