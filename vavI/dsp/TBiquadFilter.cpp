/*
 * Designs second-order filter responses and runs them over buffers, singly or as stereo pairs.
 * Each response setter works out six raw coefficients, which SetCoefficients divides by a0 while
 * leaving the state alone. Process steps one filter through one buffer. The pair calls copy up to
 * five filters a side into vector sections, left in lane 0 and right in lane 1, and write them
 * back after the loop. A filter must not be listed twice in one group, as each copy would run from
 * the same old state.
 */
#include "dsp/TBiquadFilter.h"

#include <algorithm>
#include <numbers>
#include <utility>

namespace TDSP {

namespace {

constexpr float kLowSide = 1.0f;
constexpr float kHighSide = -1.0f;

struct Angle {
    Angle(double sampleRate, double frequency)
    {
        // The angle that the frequency turns through in one sample. 11025 Hz at a rate of 44100
        // gives pi / 2, so the sine is 1 and the cosine 0.
        const double radians = 2.0 * std::numbers::pi * frequency / sampleRate;
        sine = std::sin(radians);
        cosine = static_cast<float>(std::cos(radians));
    }

    /// The hyperbolic form damps a little more than the usual 1 / 2q at low q. The effects are voiced with it.
    float PassAlpha(double q) const { return static_cast<float>(sine * std::sinh(0.5 / q)); }

    // Stays a double so that the alpha and beta formulas round to float only at their end.
    double sine;
    float cosine;
};

/// The square root of the linear gain.
float Amplitude(float gainDb)
{
    // The exponent is decibels / 40, half of the usual / 20. 12 dB gives about 1.995, and its
    // square, about 3.98, is the full gain.
    return static_cast<float>(std::pow(10.0, static_cast<double>(0.025f * gainDb)));
}

/// More filters in one loop would not keep their states in the processor's registers.
constexpr size_t kMostAtOnce = 5;

// Each filter's two sides step in two lanes of one vector. The sections are copies, which the samples cannot alias and
// which therefore stay in registers.
template <size_t... kFilter>
void RunInSeries(TBiquadFilter* const* leftFilters, float* left, TBiquadFilter* const* rightFilters, float* right,
                 size_t frames, std::index_sequence<kFilter...>)
{
    TBiquadFilter::SectionLanes sections[] = {
        TBiquadFilter::ToLanes(std::array{leftFilters[kFilter]->GetSection(), rightFilters[kFilter]->GetSection()})...};
    for (size_t i = 0; i < frames; ++i) {
        FourLanes x{};
        x[0] = left[i];
        x[1] = right[i];
        ((x = sections[kFilter].Step(x)), ...);
        // Written only after the last section has stepped, so both buffers can be filtered in
        // place.
        left[i] = x[0];
        right[i] = x[1];
    }
    ((leftFilters[kFilter]->GetSection() = TBiquadFilter::FromLane(sections[kFilter], 0)), ...);
    ((rightFilters[kFilter]->GetSection() = TBiquadFilter::FromLane(sections[kFilter], 1)), ...);
}

/// RunInSeries for a count known only at run time, from 1 to the length of the sequence.
template <size_t... kCount>
void RunSomeInSeries(size_t count, TBiquadFilter* const* leftFilters, float* left, TBiquadFilter* const* rightFilters,
                     float* right, size_t frames, std::index_sequence<kCount...>)
{
    ((count == kCount + 1
          ? RunInSeries(leftFilters, left, rightFilters, right, frames, std::make_index_sequence<kCount + 1>())
          : void()),
     ...);
}

} // namespace

std::unique_ptr<TBiquadFilter> TBiquadFilter::Create(const std::string& name)
{
    return std::make_unique<TBiquadFilter>(name);
}

TBiquadFilter::TBiquadFilter(const std::string& name) : TDSPObject(name, "TBiquadFilter") {}

void TBiquadFilter::Reset()
{
    // Clears the memory only; the response stays as it was set.
    mSection.z1 = mSection.z2 = 0.0f;
}

TBiquadFilter::SectionLanes TBiquadFilter::ToLanes(std::span<const Section> sections)
{
    SectionLanes lanes;
    // A default section has b0 = 1 in all lanes and would pass its input on. Zero here keeps the
    // unused lanes silent. At most kLanesInARegister sections fit.
    lanes.b0 = FourLanes{};
    for (size_t lane = 0; lane < sections.size(); ++lane) {
        const Section& section = sections[lane];
        lanes.b0[lane] = section.b0;
        lanes.b1[lane] = section.b1;
        lanes.b2[lane] = section.b2;
        lanes.a1[lane] = section.a1;
        lanes.a2[lane] = section.a2;
        lanes.z1[lane] = section.z1;
        lanes.z2[lane] = section.z2;
    }
    return lanes;
}

void TBiquadFilter::SetPassThrough()
{
    // The output is x + z1, so state left by an earlier response drains out over the next two
    // samples and from the third on the input passes unchanged.
    SetCoefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

void TBiquadFilter::SetLowpass(float sampleRate, float frequency, float q)
{
    const Angle w(sampleRate, frequency);
    const float alpha = w.PassAlpha(q);
    // The b coefficients add up to 2 * sum and the a coefficients to 2 - 2 * cosine, which is the
    // same, so the gain at 0 Hz is 1 for every frequency and q.
    const float sum = 1.0f - w.cosine;
    SetCoefficients(0.5f * sum, sum, 0.5f * sum, 1.0f + alpha, -2.0f * w.cosine, 1.0f - alpha);
}

void TBiquadFilter::SetHighpass(float sampleRate, float frequency, float q)
{
    const Angle w(sampleRate, frequency);
    const float alpha = w.PassAlpha(q);
    // The b coefficients cancel at 0 Hz: 0.5 - 1 + 0.5 times the sum. At half the sample rate the
    // signs line up and the gain is 1.
    const float sum = 1.0f + w.cosine;
    SetCoefficients(0.5f * sum, -sum, 0.5f * sum, 1.0f + alpha, -2.0f * w.cosine, 1.0f - alpha);
}

void TBiquadFilter::SetPeak(float sampleRate, float frequency, float q, float gainDb)
{
    const Angle w(sampleRate, frequency);
    const auto alpha = static_cast<float>(w.sine / (2.0 * q));
    const float a = Amplitude(gainDb);
    const float middle = -2.0f * w.cosine;
    // At the centre the gain is alpha * a over alpha / a, which is a squared, the gain asked for.
    // At 0 dB a is 1, the two halves are equal and the filter changes nothing.
    SetCoefficients(1.0f + alpha * a, middle, 1.0f - alpha * a, 1.0f + alpha / a, middle, 1.0f - alpha / a);
}

void TBiquadFilter::SetLowShelf(float sampleRate, float frequency, float slope, float gainDb)
{
    SetShelf(kLowSide, sampleRate, frequency, slope, gainDb);
}

void TBiquadFilter::SetHighShelf(float sampleRate, float frequency, float slope, float gainDb)
{
    SetShelf(kHighSide, sampleRate, frequency, slope, gainDb);
}

// A high shelf is a low shelf mirrored about a quarter of the sample rate, which flips the sign of the cosine and of
// the odd coefficients.
void TBiquadFilter::SetShelf(float side, float sampleRate, float frequency, float slope, float gainDb)
{
    const Angle w(sampleRate, frequency);
    const float cosine = side * w.cosine;
    const float a = Amplitude(gainDb);
    const float above = a + 1.0f;
    const float below = a - 1.0f;
    // The slope must be above 0. Up to a slope of 1 the value under the root is at least 2a, so
    // the root is real at any gain.
    const auto beta =
        static_cast<float>(w.sine * std::sqrt(static_cast<double>((a * a + 1.0f) / slope - below * below)));
    // For a low shelf these terms make the gain a squared at 0 Hz and 1 at half the sample rate;
    // the high shelf swaps the two ends.
    const float zeros = above - below * cosine;
    const float poles = above + below * cosine;
    SetCoefficients(a * (zeros + beta), side * 2.0f * a * (below - above * cosine), a * (zeros - beta), poles + beta,
                    side * -2.0f * (below + above * cosine), poles - beta);
}

void TBiquadFilter::SetCoefficients(float b0, float b1, float b2, float a0, float a1, float a2)
{
    const float scale = 1.0f / a0;
    // With a0 scaled to 1, Step needs no division. Carrying z1 and z2 over lets the signal run on
    // through a change of response.
    mSection = {b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale, mSection.z1, mSection.z2};
}

void TBiquadFilter::Process(const TBuffer& input, TBuffer& output)
{
    // A local copy can stay in registers, while the member might alias the samples written through
    // out. It must be stored back after the loop, or the next block would start from old state.
    Section section = mSection;
    const float* in = input.GetData();
    float* out = output.GetData();
    for (size_t i = 0; i < input.GetSize(); ++i)
        out[i] = section.Step(in[i]);
    mSection = section;
}

void TBiquadFilter::ProcessPair(TBiquadFilter& leftFilter, TBuffer& left, TBiquadFilter& rightFilter, TBuffer& right)
{
    TBiquadFilter* const leftFilters[] = {&leftFilter};
    TBiquadFilter* const rightFilters[] = {&rightFilter};
    ProcessPairInSeries(leftFilters, left, rightFilters, right);
}

void TBiquadFilter::ProcessPairInSeries(std::span<TBiquadFilter* const> leftFilters, TBuffer& left,
                                        std::span<TBiquadFilter* const> rightFilters, TBuffer& right)
{
    // Seven filters run as a group of five and then one of two, which reads what the first group
    // wrote. An empty list leaves the buffers untouched.
    for (size_t first = 0; first < leftFilters.size(); first += kMostAtOnce)
        RunSomeInSeries(std::min(leftFilters.size() - first, kMostAtOnce), &leftFilters[first], left.GetData(),
                        &rightFilters[first], right.GetData(), left.GetSize(), std::make_index_sequence<kMostAtOnce>());
}

} // namespace TDSP
