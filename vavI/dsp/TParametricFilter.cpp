/*
 * Turns audio into a lowpass, highpass or bandpass signal with a two-state recursion whose
 * response is fixed at compile time. Frequencies become coefficients through a table that filters
 * of one sample rate share, read once per buffer for a fixed frequency and in chunks for a sweep.
 * The single-filter methods hand over to Run or RunSwept, while the static ones step several
 * filters inside one loop. Each path loads mLow and mBand into locals, steps them and stores them
 * at the end, so buffers must arrive in signal order and a filter may appear only once in a call.
 */
#include "dsp/TParametricFilter.h"

#include "dsp/SampleLoops.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <numbers>
#include <vector>

namespace TDSP {

namespace {

constexpr unsigned kTablePoints = 1024;
// These bounds both space the points in BuildCoefficientTable and tell the finished table what
// range it covers, so the two uses must stay in step.
constexpr float kLowestFrequency = 20.0f;
constexpr float kHighestFrequency = 5000.0f;
/// A swept filter looks its coefficients up this many samples ahead, a vector at a time.
constexpr size_t kChunkFrames = 64;

// Stores 2 sin(pi f / sampleRate) for evenly spaced frequencies, which spares the processing loops
// a sine. At 44100 Hz, 1000 Hz gives about 0.142 and 5000 Hz about 0.697.
std::unique_ptr<TLookupTable> BuildCoefficientTable(float sampleRate)
{
    // The step is 4980 / 1024, about 4.86 Hz, so point 0 stands for 20 Hz and point 1 for about
    // 24.86 Hz.
    constexpr double kHertzPerPoint = (kHighestFrequency - kLowestFrequency) / kTablePoints;
    TBuffer coefficients(kTablePoints, 0.0f, "coefficients");
    for (unsigned i = 0; i < kTablePoints; ++i) {
        const double frequency = kLowestFrequency + i * kHertzPerPoint;
        coefficients.SetSample(static_cast<float>(2.0 * std::sin(frequency * std::numbers::pi / sampleRate)), i);
    }
    return TLookupTable::Create(coefficients, kLowestFrequency, kHighestFrequency, Interpolation::Linear,
                                "Parametric Coefficients");
}

// Every filter of a rate reads one table, which stays in the cache for all of them.
std::shared_ptr<const TLookupTable> SharedCoefficientTable(float sampleRate)
{
    static std::mutex mutex;
    static std::vector<std::pair<float, std::shared_ptr<const TLookupTable>>> tables;
    // The lock is held while a missing table is built, so two threads that ask for a new rate at
    // once cannot both add one: the second waits and then finds the first's.
    const std::scoped_lock lock(mutex);
    // Rates are matched exactly, so two that differ by the smallest fraction get separate tables.
    // Entries are not removed, and the list grows only with the number of distinct rates.
    const auto found = std::ranges::find(tables, sampleRate, [](const auto& table) { return table.first; });
    if (found != tables.end())
        return found->second;
    return tables.emplace_back(sampleRate, BuildCoefficientTable(sampleRate)).second;
}

} // namespace

std::unique_ptr<TParametricFilter> TParametricFilter::Create(float sampleRate, const std::string& name)
{
    return std::make_unique<TParametricFilter>(sampleRate, name);
}

// Taking the lock and perhaps building a table happens here, so that the processing methods only
// read through mTable.
TParametricFilter::TParametricFilter(float sampleRate, const std::string& name)
    : TDSPObject(name, "TParametricFilter"), mTable(SharedCoefficientTable(sampleRate))
{
}

void TParametricFilter::Reset()
{
    // Only the signal's memory goes. The table depends on the sample rate alone and stays.
    mLow = mBand = 0.0f;
}

template <TParametricFilter::Response kResponse>
void TParametricFilter::Run(float coefficient, float q, const TBuffer& input, TBuffer& output)
{
    // The reciprocal is taken once per call. A larger q damps the band state less and so resonates
    // more: q of 0.5 gives 2, q of 4 gives 0.25. A q of zero has no finite damping, so callers
    // must pass something else.
    const float damping = 1.0f / q;
    const float* in = input.GetData();
    float* out = output.GetData();
    float low = mLow;
    float band = mBand;
    // Each input sample is read before the output sample at the same index is written, which is
    // what lets both be one buffer. The output must hold at least as many samples as the input.
    for (size_t i = 0; i < input.GetSize(); ++i)
        out[i] = Step<kResponse>(in[i], coefficient, damping, low, band);
    // In silence the states decay towards zero, and tiny values can slow the arithmetic badly.
    // They are flushed once per buffer, which keeps the check out of the recursion.
    mLow = FlushDenormal(low);
    mBand = FlushDenormal(band);
}

// Differs from Run only in where the coefficient comes from: one for each sample, so `frequencies`
// must be at least as long as the input. The states carry across chunks untouched, so chunk
// borders leave no mark on the signal.
template <TParametricFilter::Response kResponse>
void TParametricFilter::RunSwept(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    const float damping = 1.0f / q;
    const float* in = input.GetData();
    float* out = output.GetData();
    float low = mLow;
    float band = mBand;
    std::array<float, kChunkFrames> coefficients;
    for (size_t offset = 0; offset < input.GetSize(); offset += kChunkFrames) {
        // The last chunk may be short: 150 samples go as 64, 64 and 22.
        const size_t frames = std::min(kChunkFrames, input.GetSize() - offset);
        mTable->LookupSamples(frequencies.GetData() + offset, coefficients.data(), frames);
        for (size_t i = 0; i < frames; ++i)
            out[offset + i] = Step<kResponse>(in[offset + i], coefficients[i], damping, low, band);
    }
    mLow = FlushDenormal(low);
    mBand = FlushDenormal(band);
}

void TParametricFilter::Lowpass(float frequency, float q, const TBuffer& input, TBuffer& output)
{
    // One lookup serves the whole buffer, so a new frequency takes effect as a step at the start
    // of a buffer, with the states carried over.
    Run<Response::Lowpass>(mTable->Lookup(frequency), q, input, output);
}

void TParametricFilter::Highpass(float frequency, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Highpass>(mTable->Lookup(frequency), q, input, output);
}

void TParametricFilter::LowpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    RunSwept<Response::Lowpass>(frequencies, q, input, output);
}

void TParametricFilter::HighpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    RunSwept<Response::Highpass>(frequencies, q, input, output);
}

void TParametricFilter::BandpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    RunSwept<Response::Bandpass>(frequencies, q, input, output);
}

// More filters in one loop would not keep their states in the processor's registers.
void TParametricFilter::LowpassTogether(std::span<TParametricFilter* const> filters, std::span<const float> frequencies,
                                        float q, std::span<TBuffer* const> buffers)
{
    constexpr size_t kMostAtOnce = 4;
    // Takes the filters in groups of four, then two, then one: seven go as 4, 2 and 1. After the
    // fours at most three are left, so the loop of twos runs at most once. Frequencies and buffers
    // are matched to filters by index and must be at least as many.
    size_t first = 0;
    for (; first + kMostAtOnce <= filters.size(); first += kMostAtOnce)
        LowpassSome<kMostAtOnce>(&filters[first], &frequencies[first], q, &buffers[first]);
    for (; first + 2 <= filters.size(); first += 2)
        LowpassSome<2>(&filters[first], &frequencies[first], q, &buffers[first]);
    if (first < filters.size())
        LowpassSome<1>(&filters[first], &frequencies[first], q, &buffers[first]);
}

// The arithmetic of Run, filter by filter, so each buffer comes out as Lowpass would leave it.
template <size_t kCount>
void TParametricFilter::LowpassSome(TParametricFilter* const* filters, const float* frequencies, float q,
                                    TBuffer* const* buffers)
{
    const float damping = 1.0f / q;
    std::array<float, kCount> coefficients, lows, bands;
    std::array<float*, kCount> samples;
    // States are gathered into arrays before the loop and scattered after it. A filter listed
    // twice would start both runs from the same state, and the later store would win.
    for (size_t c = 0; c < kCount; ++c) {
        coefficients[c] = filters[c]->mTable->Lookup(frequencies[c]);
        lows[c] = filters[c]->mLow;
        bands[c] = filters[c]->mBand;
        samples[c] = buffers[c]->GetData();
    }
    // The first buffer's length stands for the whole group, so a shorter one among the others
    // would be overrun.
    const size_t frames = buffers[0]->GetSize();
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = Step<Response::Lowpass>(samples[c][i], coefficients[c], damping, lows[c], bands[c]);
    for (size_t c = 0; c < kCount; ++c) {
        filters[c]->mLow = FlushDenormal(lows[c]);
        filters[c]->mBand = FlushDenormal(bands[c]);
    }
}

void TParametricFilter::SweepPair(Response response, const TBuffer& frequencies, float q, const Channel& left,
                                  const Channel& right)
{
    // Chooses the response once per call, so that the sample loop is compiled for a single
    // response and has no branch on it.
    switch (response) {
    case Response::Lowpass:
        return SweepPairAs<Response::Lowpass>(frequencies, q, left, right);
    case Response::Highpass:
        return SweepPairAs<Response::Highpass>(frequencies, q, left, right);
    case Response::Bandpass:
        return SweepPairAs<Response::Bandpass>(frequencies, q, left, right);
    }
}

// The coefficients are looked up first, a vector at a time, which leaves only the recursions to go sample by sample.
// Filters of one rate share a table, and so the lookups.
template <TParametricFilter::Response kResponse>
void TParametricFilter::SweepPairAs(const TBuffer& frequencies, float q, const Channel& left, const Channel& right)
{
    const float damping = 1.0f / q;
    // Comparing pointers is enough, because SharedCoefficientTable hands the same table to filters
    // of equal rate.
    const bool shared = left.filter.mTable == right.filter.mTable;
    const std::array channels{&left, &right};
    std::array<std::array<float, kChunkFrames>, 2> coefficients;
    std::array<float, 2> lows, bands;
    std::array<const float*, 2> inputs;
    std::array<float*, 2> outputs;
    for (size_t c = 0; c < 2; ++c) {
        lows[c] = channels[c]->filter.mLow;
        bands[c] = channels[c]->filter.mBand;
        inputs[c] = channels[c]->input.GetData();
        outputs[c] = channels[c]->output.GetData();
    }
    // The left input's length governs both channels, so the right buffers and the frequencies must
    // be at least as long.
    for (size_t offset = 0; offset < left.input.GetSize(); offset += kChunkFrames) {
        const size_t frames = std::min(kChunkFrames, left.input.GetSize() - offset);
        const float* hertz = frequencies.GetData() + offset;
        left.filter.mTable->LookupSamples(hertz, coefficients[0].data(), frames);
        if (!shared)
            right.filter.mTable->LookupSamples(hertz, coefficients[1].data(), frames);
        // With a shared table the second row is never filled, and both channels are pointed at the
        // first.
        const std::array<const float*, 2> coefficientsOf{coefficients[0].data(), coefficients[shared ? 0 : 1].data()};
        for (size_t i = offset; i < offset + frames; ++i)
            for (size_t c = 0; c < 2; ++c)
                outputs[c][i] =
                    Step<kResponse>(inputs[c][i], coefficientsOf[c][i - offset], damping, lows[c], bands[c]);
    }
    for (size_t c = 0; c < 2; ++c) {
        channels[c]->filter.mLow = FlushDenormal(lows[c]);
        channels[c]->filter.mBand = FlushDenormal(bands[c]);
    }
}

void TParametricFilter::SweepPairInSeries(Response first, Response second, const TBuffer& frequencies, float ratio,
                                          float q, const Series& left, const Series& right)
{
    // Fixes the first stage's response here and the second's in SweepPairInSeriesFrom, which
    // together reach one of nine compiled loops.
    switch (first) {
    case Response::Lowpass:
        return SweepPairInSeriesFrom<Response::Lowpass>(second, frequencies, ratio, q, left, right);
    case Response::Highpass:
        return SweepPairInSeriesFrom<Response::Highpass>(second, frequencies, ratio, q, left, right);
    case Response::Bandpass:
        return SweepPairInSeriesFrom<Response::Bandpass>(second, frequencies, ratio, q, left, right);
    }
}

template <TParametricFilter::Response kFirst>
void TParametricFilter::SweepPairInSeriesFrom(Response second, const TBuffer& frequencies, float ratio, float q,
                                              const Series& left, const Series& right)
{
    switch (second) {
    case Response::Lowpass:
        return SweepPairInSeriesAs<kFirst, Response::Lowpass>(frequencies, ratio, q, left, right);
    case Response::Highpass:
        return SweepPairInSeriesAs<kFirst, Response::Highpass>(frequencies, ratio, q, left, right);
    case Response::Bandpass:
        return SweepPairInSeriesAs<kFirst, Response::Bandpass>(frequencies, ratio, q, left, right);
    }
}

// The arithmetic of two SweepPairAs, a sample at a time through both stages. Each stage's filters share their lookups
// where they share a table.
template <TParametricFilter::Response kFirst, TParametricFilter::Response kSecond>
void TParametricFilter::SweepPairInSeriesAs(const TBuffer& frequencies, float ratio, float q, const Series& left,
                                            const Series& right)
{
    constexpr size_t kStages = 2;
    const float damping = 1.0f / q;
    const std::array channels{&left, &right};
    // Lets the loops below address the four filters by stage and channel. All four must be
    // different objects, since each one's state is loaded before the loop and stored after it.
    const auto filterOf = [&](size_t stage, size_t c) -> TParametricFilter& {
        return stage == 0 ? channels[c]->first : channels[c]->second;
    };
    // Holds the second stage's frequencies for a chunk: with a ratio of 1.5, 1000 Hz in the first
    // stage means 1500 Hz here.
    std::array<float, kChunkFrames> scaledHertz;
    std::array<std::array<std::array<float, kChunkFrames>, 2>, kStages> coefficients;
    std::array<std::array<const float*, 2>, kStages> coefficientsOf;
    std::array<std::array<float, 2>, kStages> lows, bands;
    std::array<const float*, 2> inputs;
    std::array<float*, 2> outputs;
    for (size_t c = 0; c < 2; ++c) {
        for (size_t stage = 0; stage < kStages; ++stage) {
            lows[stage][c] = filterOf(stage, c).mLow;
            bands[stage][c] = filterOf(stage, c).mBand;
            // Channel 0 is compared with itself and so gets its own row. Channel 1 gets that row
            // too if its table is the same, and otherwise row 1. Sharing is settled for each stage
            // separately.
            const bool shared = filterOf(stage, c).mTable == filterOf(stage, 0).mTable;
            coefficientsOf[stage][c] = coefficients[stage][shared ? 0 : c].data();
        }
        inputs[c] = channels[c]->input.GetData();
        outputs[c] = channels[c]->output.GetData();
    }
    for (size_t offset = 0; offset < left.input.GetSize(); offset += kChunkFrames) {
        const size_t frames = std::min(kChunkFrames, left.input.GetSize() - offset);
        const float* hertz = frequencies.GetData() + offset;
        MapSamples(
            scaledHertz.data(), frames, [ratio](float x) { return x * ratio; }, hertz);
        // Equal row pointers mean that channel 0's lookup, which comes first, already serves
        // channel 1. The lookup is skipped then, leaving between two and four per chunk.
        for (size_t stage = 0; stage < kStages; ++stage)
            for (size_t c = 0; c < 2; ++c)
                if (c == 0 || coefficientsOf[stage][c] != coefficientsOf[stage][0])
                    filterOf(stage, c).mTable->LookupSamples(stage == 0 ? hertz : scaledHertz.data(),
                                                             coefficients[stage][c].data(), frames);
        for (size_t i = offset; i < offset + frames; ++i) {
            for (size_t c = 0; c < 2; ++c) {
                // The first stage's result lives only in this local, so no buffer is needed
                // between the stages, and the output is written after the input sample has been
                // used.
                const float between =
                    Step<kFirst>(inputs[c][i], coefficientsOf[0][c][i - offset], damping, lows[0][c], bands[0][c]);
                outputs[c][i] =
                    Step<kSecond>(between, coefficientsOf[1][c][i - offset], damping, lows[1][c], bands[1][c]);
            }
        }
    }
    for (size_t c = 0; c < 2; ++c) {
        for (size_t stage = 0; stage < kStages; ++stage) {
            filterOf(stage, c).mLow = FlushDenormal(lows[stage][c]);
            filterOf(stage, c).mBand = FlushDenormal(bands[stage][c]);
        }
    }
}

} // namespace TDSP
