/*
 * Runs blocks through one allpass recursion, from which the lowpass and highpass are derived, with
 * coefficients from a table built once for the program. The three methods with a fixed frequency
 * share Run, while AllpassSweep retunes for each sample. Both loops step a local copy of the
 * section and hand back just its state through Resume, so that consecutive blocks join up.
 */
#include "dsp/TFirstOrderFilter.h"

#include <numbers>

namespace TDSP {

namespace {

constexpr unsigned kTablePoints = 4096;

std::unique_ptr<TLookupTable> BuildCoefficientTable()
{
    TBuffer coefficients(kTablePoints, 0.0f, "coefficients");
    for (unsigned i = 0; i < kTablePoints; ++i) {
        // The angle runs from 0 towards pi / 2: i = 0 gives a coefficient of -1 and i = 2048,
        // where the tangent is 1, gives 0. As i stops at 4095, the tangent stays finite.
        const double tangent = std::tan(i * std::numbers::pi / (2 * kTablePoints));
        coefficients.SetSample(static_cast<float>((tangent - 1.0) / (tangent + 1.0)), i);
    }
    return TLookupTable::Create(coefficients, 0.0f, 0.5f, Interpolation::Linear, "Allpass Coefficients");
}

} // namespace

std::unique_ptr<TFirstOrderFilter> TFirstOrderFilter::Create(const std::string& name)
{
    return std::make_unique<TFirstOrderFilter>(name);
}

const TLookupTable& TFirstOrderFilter::GetCoefficientTable()
{
    // Never deleted: an audio thread may still be running while the process exits.
    static const TLookupTable* const table = BuildCoefficientTable().release();
    return *table;
}

TFirstOrderFilter::TFirstOrderFilter(const std::string& name) : TDSPObject(name, "TFirstOrderFilter")
{
    // Builds the table now rather than in the first block.
    GetCoefficientTable();
}

TFirstOrderFilter::SectionLanes TFirstOrderFilter::ToLanes(std::span<const Section> sections)
{
    // There may be no more sections than lanes; lanes without one keep their zeros.
    SectionLanes lanes;
    for (size_t lane = 0; lane < sections.size(); ++lane) {
        lanes.coefficient[lane] = sections[lane].coefficient;
        lanes.state[lane] = sections[lane].state;
    }
    return lanes;
}

void TFirstOrderFilter::SetCoefficient(float sampleRate, float frequency)
{
    mSection = Tuned(sampleRate, frequency);
}

TFirstOrderFilter::Section TFirstOrderFilter::Tuned(float sampleRate, float frequency) const
{
    // The copy takes over the present state, so a loop goes on where the last block ended; 12000
    // Hz at 48000 Hz looks up 0.25.
    return {GetCoefficientTable().Lookup(frequency / sampleRate), mSection.state};
}

// The step is a template argument, so each filter type gets a loop of its own. Each input sample
// is read before its output is written, which lets both be one buffer.
template <float (TFirstOrderFilter::Section::*kStep)(float)>
void TFirstOrderFilter::Run(float frequency, const TBuffer& input, TBuffer& output)
{
    Section section = Tuned(input.GetSampleRate(), frequency);
    const float* in = input.GetData();
    float* out = output.GetData();
    for (size_t i = 0; i < input.GetSize(); ++i)
        out[i] = (section.*kStep)(in[i]);
    Resume(section);
}

void TFirstOrderFilter::Allpass(float frequency, const TBuffer& input, TBuffer& output)
{
    Run<&Section::Allpass>(frequency, input, output);
}

void TFirstOrderFilter::Lowpass(float frequency, const TBuffer& input, TBuffer& output)
{
    Run<&Section::Lowpass>(frequency, input, output);
}

void TFirstOrderFilter::Highpass(float frequency, const TBuffer& input, TBuffer& output)
{
    Run<&Section::Highpass>(frequency, input, output);
}

void TFirstOrderFilter::AllpassSweep(const TBuffer& frequencies, const TBuffer& input, TBuffer& output)
{
    const TLookupTable::Reader table = GetCoefficientTable().GetReader();
    const float period = 1.0f / input.GetSampleRate();
    const float* hertz = frequencies.GetData();
    const float* in = input.GetData();
    float* out = output.GetData();
    Section section = mSection;
    for (size_t i = 0; i < input.GetSize(); ++i) {
        // Just the coefficient changes here, and the state carries over from sample to sample.
        // `frequencies` needs a value for every input sample.
        section.coefficient = table.Interpolated(hertz[i] * period);
        out[i] = section.Allpass(in[i]);
    }
    Resume(section);
}

} // namespace TDSP
