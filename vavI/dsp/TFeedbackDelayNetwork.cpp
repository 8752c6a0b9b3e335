#include "dsp/TFeedbackDelayNetwork.h"

#include "dsp/Processor.h"
#include "dsp/SampleLoops.h"
#include "dsp/TDelay.h"
#include "dsp/TFirstOrderFilter.h"
#include "dsp/TParametricFilter.h"
#include "dsp/TScratch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace TDSP {

namespace {

constexpr float kParametricQ = 1.2f;

unsigned SamplesIn(float ms, float sampleRate)
{
    return WholeSamples(ms * sampleRate * kSecondsPerMillisecond);
}

struct LowpassLane {
    TFirstOrderFilter::Section* section;
    const float* input;
    float* output;
    /// Applied after the lowpass.
    float gain;
};

/// A biquad that steps in the lowpasses' loop, over samples of its own.
struct PassengerFilter {
    TBiquadFilter::Section* section;
    float* samples;
};

/// Turns four lanes' runs of four samples into four registers of one sample from each lane, and back again.
void Transpose(FourLanes& a, FourLanes& b, FourLanes& c, FourLanes& d)
{
    const FourLanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const FourLanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const FourLanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const FourLanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

FourLanes LoadFour(const float* samples)
{
    FourLanes four;
    std::memcpy(&four, samples, sizeof(four));
    return four;
}

void StoreFour(float* samples, const FourLanes& four)
{
    std::memcpy(samples, &four, sizeof(four));
}

// Each filter waits for its last result, so the lanes run side by side, each register's four in one instruction. The
// flush and the gain are the steps before and after the lowpass, taken while the sample is at hand. Four samples of
// each lane are moved in and out at a time, turned across the lanes, rather than one by one. A passenger's samples
// wait for each other too, but not for the lanes', so its steps fill the time in which the lanes' results are on
// their way.
template <size_t kRegisters>
void RunLanes(const LowpassLane* lanes, size_t frames, const PassengerFilter& passenger)
{
    TBiquadFilter::Section section = passenger.section ? *passenger.section : TBiquadFilter::Section{};
    float* const carried = passenger.samples;
    FourLanes coefficients[kRegisters];
    FourLanes states[kRegisters];
    FourLanes gains[kRegisters];
    for (size_t lane = 0; lane < kRegisters * kLanesInARegister; ++lane) {
        coefficients[lane / kLanesInARegister][lane % kLanesInARegister] = lanes[lane].section->coefficient;
        states[lane / kLanesInARegister][lane % kLanesInARegister] = lanes[lane].section->state;
        gains[lane / kLanesInARegister][lane % kLanesInARegister] = lanes[lane].gain;
    }
    const auto step = [&](size_t group, FourLanes x) {
        return TFirstOrderFilter::LowpassStep(FlushDenormal(x), coefficients[group], states[group]) * gains[group];
    };
    size_t i = 0;
    for (; i + kLanesInARegister <= frames; i += kLanesInARegister) {
        for (size_t group = 0; group < kRegisters; ++group) {
            const LowpassLane* four = lanes + group * kLanesInARegister;
            FourLanes x[kLanesInARegister];
            for (size_t lane = 0; lane < kLanesInARegister; ++lane)
                x[lane] = LoadFour(four[lane].input + i);
            Transpose(x[0], x[1], x[2], x[3]);
            for (FourLanes& sample : x)
                sample = step(group, sample);
            Transpose(x[0], x[1], x[2], x[3]);
            for (size_t lane = 0; lane < kLanesInARegister; ++lane)
                StoreFour(four[lane].output + i, x[lane]);
        }
        if (carried)
            for (size_t k = i; k < i + kLanesInARegister; ++k)
                carried[k] = section.Step(carried[k]);
    }
    for (; i < frames; ++i) {
        for (size_t group = 0; group < kRegisters; ++group) {
            const LowpassLane* four = lanes + group * kLanesInARegister;
            const FourLanes y =
                step(group, FourLanes{four[0].input[i], four[1].input[i], four[2].input[i], four[3].input[i]});
            for (size_t lane = 0; lane < kLanesInARegister; ++lane)
                four[lane].output[i] = y[lane];
        }
        if (carried)
            carried[i] = section.Step(carried[i]);
    }
    for (size_t lane = 0; lane < kRegisters * kLanesInARegister; ++lane)
        lanes[lane].section->state = states[lane / kLanesInARegister][lane % kLanesInARegister];
    if (passenger.section)
        *passenger.section = section;
}

void RunLane(const LowpassLane& lane, size_t frames)
{
    TFirstOrderFilter::Section section = *lane.section;
    for (size_t i = 0; i < frames; ++i)
        lane.output[i] = section.Lowpass(FlushDenormal(lane.input[i])) * lane.gain;
    *lane.section = section;
}

// Each line's sum is a share of the input and then one of each line that feeds it, in order, as FeedLine adds them.
template <size_t kLines, size_t kFrom>
TDSP_VECTOR_KERNEL void SumIntoLines(const std::array<float*, kLines>& sums, size_t frames, const float* input,
                                     const std::array<const float*, kFrom>& from,
                                     const std::array<std::array<float, kFrom + 1>, kLines>& gains)
{
    // A ring is written where no share is read.
    TDSP_INDEPENDENT_ITERATIONS
    for (size_t i = 0; i < frames; ++i) {
        for (size_t line = 0; line < kLines; ++line) {
            float total = gains[line][0] * input[i];
            for (size_t share = 0; share < kFrom; ++share)
                total = total + gains[line][share + 1] * from[share][i];
            sums[line][i] = total;
        }
    }
}

} // namespace

/// Both filters are there from the start, so that the audio thread can switch them in.
struct TFeedbackDelayNetwork::Line {
    Line(unsigned ringLength, unsigned delaySamples, float sampleRate) : ring(MakeRing(ringLength, sampleRate))
    {
        SetDelay(delaySamples);
    }

    static std::unique_ptr<TDelay> MakeRing(unsigned length, float sampleRate)
    {
        return TDelay::Create(length, sampleRate, Interpolation::None, "FDN DelayLine");
    }

    void SetDelay(unsigned samples) { delay = std::clamp(samples, 1u, ring->GetLength()); }
    /// The first-order lowpass applies the decay gain too, unless the parametric one comes between them.
    bool LowpassTakesTheGain() const { return lowpassCutoff != 0.0f && parametricCutoff == 0.0f; }

    std::unique_ptr<TDelay> ring;
    /// What the sub-block reads of the line: in the ring itself, or in `output` where the ring wraps within it.
    const float* delayed = nullptr;
    /// The sub-block, delayed and damped: scratch, while ProcessChannels runs.
    TBuffer* output = nullptr;
    unsigned delay = 1;
    float inputGain = 1.0f;
    float decayGain = 1.0f;
    /// The gain of each line's output into this one.
    std::array<float, kMaxLines> feedback{};
    float lowpassCutoff = 0.0f;
    TFirstOrderFilter lowpass;
    float parametricCutoff = 0.0f;
    TParametricFilter parametric{kNominalSampleRate};
};

std::unique_ptr<TFeedbackDelayNetwork> TFeedbackDelayNetwork::Create(unsigned lineCount, const float* delaysMs,
                                                                     unsigned blockSize, float sampleRate,
                                                                     const std::string& name)
{
    return std::make_unique<TFeedbackDelayNetwork>(lineCount, delaysMs, blockSize, sampleRate, name);
}

TFeedbackDelayNetwork::TFeedbackDelayNetwork(unsigned lineCount, const float* delaysMs, unsigned blockSize,
                                             float sampleRate, const std::string& name)
    : TDSPObject(name, "TFeedbackDelayNetwork"), mSampleRate(sampleRate), mBlockSize(blockSize)
{
    const unsigned shortest = SamplesIn(*std::min_element(delaysMs, delaysMs + lineCount), sampleRate);
    const unsigned longestSubBlock = std::max(std::min(blockSize, shortest), 1u);
    mLongestSubBlock = longestSubBlock;
    for (unsigned j = 0; j < std::min(lineCount, kMaxLines); ++j)
        mLines.push_back(
            std::make_unique<Line>(RingLengthFor(delaysMs[j]), SamplesIn(delaysMs[j], sampleRate), sampleRate));
    SplitBlock();
}

TFeedbackDelayNetwork::~TFeedbackDelayNetwork() = default;

void TFeedbackDelayNetwork::Reset()
{
    for (auto& line : mLines) {
        line->ring->Reset();
        line->lowpass.Reset();
        line->parametric.Reset();
    }
}

// Every line's sub-block is read before any is written, so a sub-block may not be longer than the shortest delay.
void TFeedbackDelayNetwork::SplitBlock()
{
    mSubBlockSize = mLongestSubBlock;
    for (auto& line : mLines)
        mSubBlockSize = std::min(mSubBlockSize, line->delay);
}

void TFeedbackDelayNetwork::SetFeedbackMatrix(const float* values)
{
    for (size_t row = 0; row < mLines.size(); ++row)
        std::copy_n(values + row * mLines.size(), mLines.size(), mLines[row]->feedback.begin());
}

void TFeedbackDelayNetwork::SetDelayTimes(const float* ms)
{
    for (auto& line : mLines)
        line->SetDelay(SamplesIn(*ms++, mSampleRate));
    SplitBlock();
}

void TFeedbackDelayNetwork::SetDelayLengths(const unsigned* samples)
{
    for (auto& line : mLines)
        line->SetDelay(*samples++);
    SplitBlock();
}

// A line holds its delay and one sub-block more, which is written after the sub-block's read.
unsigned TFeedbackDelayNetwork::RingLengthFor(float ms) const
{
    return SamplesIn(ms, mSampleRate) + mLongestSubBlock;
}

bool TFeedbackDelayNetwork::HoldsDelayTimes(const float* ms) const
{
    return std::all_of(mLines.begin(), mLines.end(),
                       [&](const auto& line) { return line->ring->GetLength() >= RingLengthFor(*ms++); });
}

void TFeedbackDelayNetwork::LengthenLines(const float* ms)
{
    for (auto& line : mLines) {
        const unsigned length = RingLengthFor(*ms++);
        if (line->ring->GetLength() >= length)
            continue;
        auto longer = Line::MakeRing(length, mSampleRate);
        longer->TakeOver(*line->ring);
        line->ring = std::move(longer);
    }
}

void TFeedbackDelayNetwork::SetLineInputGains(const float* gains)
{
    for (auto& line : mLines)
        line->inputGain = *gains++;
}

void TFeedbackDelayNetwork::SetLineDecayGains(const float* gains)
{
    for (auto& line : mLines)
        line->decayGain = *gains++;
}

void TFeedbackDelayNetwork::SetUniformDecayGain(float gain)
{
    for (auto& line : mLines)
        line->decayGain = gain;
}

void TFeedbackDelayNetwork::SetFirstOrderCutoffs(const float* frequencies)
{
    for (auto& line : mLines) {
        line->lowpassCutoff = *frequencies++;
        if (line->lowpassCutoff == 0.0f)
            line->lowpass.Reset();
        else
            line->lowpass.SetCoefficient(mSampleRate, line->lowpassCutoff);
    }
}

void TFeedbackDelayNetwork::SetParametricCutoffs(const float* frequencies)
{
    for (auto& line : mLines) {
        line->parametricCutoff = *frequencies++;
        if (line->parametricCutoff == 0.0f)
            line->parametric.Reset();
    }
}

void TFeedbackDelayNetwork::Process(const TBuffer& input, TBuffer& output)
{
    const TBuffer* inputs[] = {&input};
    TBuffer* outputs[] = {&output};
    ProcessChannels(inputs, outputs, 1);
}

void TFeedbackDelayNetwork::ProcessChannels(const TBuffer* const* inputs, TBuffer* const* outputs,
                                            unsigned channelCount)
{
    ProcessSubBlocks(inputs, outputs, channelCount, nullptr, nullptr);
}

void TFeedbackDelayNetwork::ProcessChannelsFiltered(TBuffer& input, TBiquadFilter& inputFilter, TBuffer* const* outputs,
                                                    unsigned channelCount)
{
    std::array<const TBuffer*, kMaxLines> inputs;
    inputs.fill(&input);
    ProcessSubBlocks(inputs.data(), outputs, channelCount, &inputFilter, input.GetData());
}

void TFeedbackDelayNetwork::ProcessSubBlocks(const TBuffer* const* inputs, TBuffer* const* outputs,
                                             unsigned channelCount, TBiquadFilter* inputFilter, float* filtered)
{
    const unsigned linesPerChannel = static_cast<unsigned>(mLines.size()) / channelCount;
    const unsigned frames = std::min(mBlockSize, inputs[0]->GetSize());
    TScratch::Lease scratch;
    for (auto& line : mLines)
        line->output = &scratch.Take(mLongestSubBlock, mSampleRate);
    for (unsigned offset = 0; offset < frames; offset += mSubBlockSize) {
        ReadLines(std::min(mSubBlockSize, frames - offset));
        DampLines(inputFilter, filtered ? filtered + offset : nullptr);
        for (unsigned j = 0; j < linesPerChannel * channelCount;) {
            const TBuffer& input = *inputs[j / linesPerChannel];
            if (AreFedAlike(j, linesPerChannel)) {
                FeedLinesTogether(j, input, offset);
                j += kLinesFedTogether;
            } else {
                FeedLine(*mLines[j++], input, offset);
            }
        }
        for (unsigned channel = 0; channel < channelCount; ++channel)
            MixLines(channel * linesPerChannel, linesPerChannel, *inputs[channel], *outputs[channel], offset);
    }
}

void TFeedbackDelayNetwork::ReadLines(unsigned frames)
{
    mFrames = frames;
    for (auto& line : mLines) {
        line->output->SetLength(frames);
        const unsigned delay = line->delay - frames;
        line->delayed = line->ring->ReadInPlace(frames, delay);
        if (!line->delayed) {
            line->ring->Read(*line->output, delay);
            line->delayed = line->output->GetData();
        }
    }
}

// Flush, first-order lowpass, parametric lowpass and decay gain, in this order, for each line that has them. The
// first-order lowpass flushes its input. The first of the steps takes the delayed samples to the line's output.
void TFeedbackDelayNetwork::DampLines(TBiquadFilter* filter, float* filtered)
{
    RunLowpasses(filter ? &filter->GetSection() : nullptr, filtered);
    for (auto& line : mLines)
        if (line->lowpassCutoff == 0.0f)
            MapSamples(
                line->output->GetData(), line->output->GetSize(), [](float x) { return FlushDenormal(x); },
                line->delayed);
    RunParametrics();
    for (auto& line : mLines) {
        if (!line->LowpassTakesTheGain() && line->decayGain != 1.0f)
            line->output->Scale(line->decayGain);
    }
}

void TFeedbackDelayNetwork::RunLowpasses(TBiquadFilter::Section* filter, float* filtered)
{
    std::array<LowpassLane, kMaxLines> lanes;
    size_t laneCount = 0;
    for (auto& line : mLines) {
        // A gain of 1 changes no sample.
        const float gain = line->LowpassTakesTheGain() ? line->decayGain : 1.0f;
        if (line->lowpassCutoff != 0.0f)
            lanes[laneCount++] = {&line->lowpass.GetSection(), line->delayed, line->output->GetData(), gain};
    }

    // The input's filter rides with the first lanes, or runs alone where there are none.
    PassengerFilter passenger{filter, filtered};
    size_t lane = 0;
    const size_t frames = mFrames;
    for (; lane + 2 * kLanesInARegister <= laneCount; lane += 2 * kLanesInARegister, passenger = {})
        RunLanes<2>(&lanes[lane], frames, passenger);
    for (; lane + kLanesInARegister <= laneCount; lane += kLanesInARegister, passenger = {})
        RunLanes<1>(&lanes[lane], frames, passenger);
    for (; lane < laneCount; ++lane)
        RunLane(lanes[lane], frames);
    if (passenger.section)
        for (size_t i = 0; i < frames; ++i)
            filtered[i] = passenger.section->Step(filtered[i]);
}

void TFeedbackDelayNetwork::RunParametrics()
{
    std::array<TParametricFilter*, kMaxLines> filters;
    std::array<float, kMaxLines> cutoffs;
    std::array<TBuffer*, kMaxLines> outputs;
    size_t count = 0;
    for (auto& line : mLines) {
        if (line->parametricCutoff == 0.0f)
            continue;
        filters[count] = &line->parametric;
        cutoffs[count] = line->parametricCutoff;
        outputs[count++] = line->output;
    }
    TParametricFilter::LowpassTogether(std::span(filters).first(count), std::span(cutoffs).first(count), kParametricQ,
                                       std::span(outputs).first(count));
}

bool TFeedbackDelayNetwork::AreFedAlike(unsigned first, unsigned linesPerChannel) const
{
    const unsigned end = first + kLinesFedTogether;
    // Lines of one channel, whose input is the same.
    if (end > mLines.size() || first / linesPerChannel != (end - 1) / linesPerChannel)
        return false;
    const auto feeds = [&](unsigned line, size_t from) { return mLines[line]->feedback[from] != 0.0f; };
    for (unsigned line = first + 1; line < end; ++line)
        for (size_t from = 0; from < mLines.size(); ++from)
            if (feeds(line, from) != feeds(first, from))
                return false;
    return true;
}

void TFeedbackDelayNetwork::FeedLinesTogether(unsigned first, const TBuffer& input, unsigned offset)
{
    std::array<TDelay*, kLinesFedTogether> rings;
    for (unsigned line = 0; line < kLinesFedTogether; ++line)
        rings[line] = mLines[first + line]->ring.get();
    std::array<size_t, kMaxLines> feeding;
    size_t count = 0;
    for (size_t from = 0; from < mLines.size(); ++from)
        if (mLines[first]->feedback[from] != 0.0f)
            feeding[count++] = from;

    const auto sum = [&]<size_t kFrom>(std::integral_constant<size_t, kFrom>) {
        std::array<const float*, kFrom> from;
        std::array<std::array<float, kFrom + 1>, kLinesFedTogether> gains;
        for (unsigned line = 0; line < kLinesFedTogether; ++line) {
            gains[line][0] = mLines[first + line]->inputGain;
            for (size_t share = 0; share < kFrom; ++share)
                gains[line][share + 1] = mLines[first + line]->feedback[feeding[share]];
        }
        TDelay::WriteInPlaceTogether(rings, mFrames, [&](const auto& places, unsigned done, unsigned run) {
            for (size_t share = 0; share < kFrom; ++share)
                from[share] = mLines[feeding[share]]->output->GetData() + done;
            SumIntoLines<kLinesFedTogether, kFrom>(places, run, input.GetData() + offset + done, from, gains);
        });
    };
    // The usual shapes have kernels of their own; any other is fed line by line.
    switch (count) {
    case 4:
        return sum(std::integral_constant<size_t, 4>());
    case 8:
        return sum(std::integral_constant<size_t, 8>());
    default:
        for (unsigned line = first; line < first + kLinesFedTogether; ++line)
            FeedLine(*mLines[line], input, offset);
    }
}

void TFeedbackDelayNetwork::FeedLine(Line& line, const TBuffer& input, unsigned offset)
{
    std::array<Share, kMaxLines + 1> shares;
    shares[0] = {line.inputGain, input.GetData() + offset};
    size_t count = 1;
    for (size_t from = 0; from < mLines.size(); ++from) {
        if (line.feedback[from] != 0.0f)
            shares[count++] = {line.feedback[from], mLines[from]->output->GetData()};
    }
    line.ring->WriteInPlace(mFrames, [&](float* sum, unsigned first, unsigned frames) {
        SumShares(sum, frames, shares.data(), count, first);
    });
}

void TFeedbackDelayNetwork::MixLines(unsigned firstLine, unsigned lineCount, const TBuffer& input, TBuffer& output,
                                     unsigned offset)
{
    std::array<Share, kMaxLines + 1> shares;
    for (unsigned j = 0; j < lineCount; ++j)
        shares[j] = {mOutputGain, mLines[firstLine + j]->output->GetData()};
    // Without a direct share, the input plays no part.
    shares[lineCount] = {mDirectGain, input.GetData() + offset};
    SumShares(output.GetData() + offset, mFrames, shares.data(), mDirectGain != 0.0f ? lineCount + 1 : lineCount, 0);
}

// One pass for any number of shares, rather than one for each.
void TFeedbackDelayNetwork::SumShares(float* sum, size_t frames, const Share* shares, size_t count, size_t start)
{
    using Summer = void (*)(float*, size_t, const Share*, size_t);
    static constexpr auto kSummers = []<size_t... kCounts>(std::index_sequence<kCounts...>)
    {
        return std::array<Summer, sizeof...(kCounts)>{&SumSharesOf<kCounts + 1>...};
    }
    (std::make_index_sequence<kMaxLines + 1>());
    kSummers[count - 1](sum, frames, shares, start);
}

// Each share's gain times its samples, added in their order.
template <size_t kCount>
void TFeedbackDelayNetwork::SumSharesOf(float* sum, size_t frames, const Share* shares, size_t start)
{
    std::array<float, kCount> gains;
    std::array<const float*, kCount> samples;
    for (size_t share = 0; share < kCount; ++share) {
        gains[share] = shares[share].gain;
        samples[share] = shares[share].samples + start;
    }
    // The sum is a line's ring or an output, and so a share only where an output is its input, at the same samples.
    TDSP_INDEPENDENT_ITERATIONS
    for (size_t i = 0; i < frames; ++i) {
        float total = gains[0] * samples[0][i];
        for (size_t share = 1; share < kCount; ++share)
            total = total + gains[share] * samples[share][i];
        sum[i] = total;
    }
}

} // namespace TDSP
