/*
 * Makes the low band with two equal lowpasses in series and the high band by subtracting the low
 * from the input. Split and SplitPair share one loop, which copies the filters' sections into
 * lanes, steps them through the block and stores them back. The filters' memory therefore runs on
 * from block to block until Reset.
 */
#include "dsp/TSpectrumSplitter.h"

namespace TDSP {

namespace {

// A second-order lowpass of this Q lets through about 0.707 at its cutoff, so the two in series
// let through about 0.5.
constexpr float kCrossoverQ = 0.707f;

} // namespace

std::unique_ptr<TSpectrumSplitter> TSpectrumSplitter::Create(const std::string& name)
{
    return std::make_unique<TSpectrumSplitter>(name);
}

TSpectrumSplitter::TSpectrumSplitter(const std::string& name) : TDSPObject(name, "TSpectrumSplitter") {}

void TSpectrumSplitter::Reset()
{
    mLowpass.Reset();
    mSecondLowpass.Reset();
}

void TSpectrumSplitter::SetCrossover(float sampleRate, float frequency)
{
    mLowpass.SetLowpass(sampleRate, frequency, kCrossoverQ);
    mSecondLowpass.SetLowpass(sampleRate, frequency, kCrossoverQ);
}

void TSpectrumSplitter::Split(const TBuffer& input, TBuffer& lowOutput, TBuffer& highOutput)
{
    const Bands bands{input, lowOutput, highOutput};
    SplitSome<1>({this}, {&bands});
}

void TSpectrumSplitter::SplitPair(TSpectrumSplitter& leftSplitter, const Bands& left, TSpectrumSplitter& rightSplitter,
                                  const Bands& right)
{
    SplitSome<2>({&leftSplitter, &rightSplitter}, {&left, &right});
}

// Each splitter's lowpasses step in a lane of their own. The sections are copies, which the samples cannot alias and
// which therefore stay in registers.
template <size_t kCount>
void TSpectrumSplitter::SplitSome(const std::array<TSpectrumSplitter*, kCount>& splitters,
                                  const std::array<const Bands*, kCount>& signals)
{
    std::array<TBiquadFilter::Section, kCount> first, second;
    std::array<const float*, kCount> inputs;
    std::array<float*, kCount> lows, highs;
    for (size_t c = 0; c < kCount; ++c) {
        first[c] = splitters[c]->mLowpass.GetSection();
        second[c] = splitters[c]->mSecondLowpass.GetSection();
        inputs[c] = signals[c]->input.GetData();
        lows[c] = signals[c]->low.GetData();
        highs[c] = signals[c]->high.GetData();
    }
    TBiquadFilter::SectionLanes firstLanes = TBiquadFilter::ToLanes(first);
    TBiquadFilter::SectionLanes secondLanes = TBiquadFilter::ToLanes(second);
    // The first signal sets the length for all, so the other buffers must hold at least as many
    // samples.
    const size_t frames = signals[0]->input.GetSize();
    for (size_t i = 0; i < frames; ++i) {
        // Lanes without a signal are fed zeros.
        FourLanes x{};
        // Every input is read at this index before any output is written there, which is what lets
        // an output be its own input.
        for (size_t c = 0; c < kCount; ++c)
            x[c] = inputs[c][i];
        const FourLanes low = secondLanes.Step(firstLanes.Step(x));
        // An input of 0.8 with a low band of 0.5 leaves 0.3 here.
        const FourLanes high = x - low;
        for (size_t c = 0; c < kCount; ++c) {
            lows[c][i] = low[c];
            highs[c][i] = high[c];
        }
    }
    // Each lane goes back to its own splitter. A pair must be two different splitters, or the
    // second lane's memory would replace the first's.
    for (size_t c = 0; c < kCount; ++c) {
        splitters[c]->mLowpass.GetSection() = TBiquadFilter::FromLane(firstLanes, c);
        splitters[c]->mSecondLowpass.GetSection() = TBiquadFilter::FromLane(secondLanes, c);
    }
}

} // namespace TDSP
