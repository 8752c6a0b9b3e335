#include "dsp/TParametricFilter.h"

#include <numbers>

namespace TDSP {

namespace {

constexpr unsigned kTablePoints = 1024;
constexpr float kLowestFrequency = 20.0f;
constexpr float kHighestFrequency = 5000.0f;

std::unique_ptr<TLookupTable> BuildCoefficientTable(float sampleRate)
{
    constexpr double kHertzPerPoint = (kHighestFrequency - kLowestFrequency) / kTablePoints;
    TBuffer coefficients(kTablePoints, 0.0f, "coefficients");
    for (unsigned i = 0; i < kTablePoints; ++i) {
        const double frequency = kLowestFrequency + i * kHertzPerPoint;
        coefficients.SetSample(static_cast<float>(2.0 * std::sin(frequency * std::numbers::pi / sampleRate)), i);
    }
    return TLookupTable::Create(coefficients, kLowestFrequency, kHighestFrequency, Interpolation::Linear,
                                "Parametric Coefficients");
}

auto Steady(const TLookupTable& table, float frequency)
{
    return [coefficient = table.Lookup(frequency)](size_t) { return coefficient; };
}

auto Swept(const TLookupTable& table, const TBuffer& frequencies)
{
    return
        [reader = table.GetReader(), hertz = frequencies.GetData()](size_t i) { return reader.Interpolated(hertz[i]); };
}

} // namespace

std::unique_ptr<TParametricFilter> TParametricFilter::Create(float sampleRate, const std::string& name)
{
    return std::make_unique<TParametricFilter>(sampleRate, name);
}

TParametricFilter::TParametricFilter(float sampleRate, const std::string& name)
    : TDSPObject(name, "TParametricFilter"), mTable(BuildCoefficientTable(sampleRate))
{
}

void TParametricFilter::Reset()
{
    mLow = mBand = 0.0f;
}

template <TParametricFilter::Response kResponse, typename CoefficientAt>
void TParametricFilter::Run(CoefficientAt coefficientAt, float q, const TBuffer& input, TBuffer& output)
{
    const float damping = 1.0f / q;
    const float* in = input.GetData();
    float* out = output.GetData();
    float low = mLow;
    float band = mBand;
    for (size_t i = 0; i < input.GetSize(); ++i) {
        const float coefficient = coefficientAt(i);
        low += coefficient * band;
        const float high = in[i] - low - damping * band;
        band += coefficient * high;
        out[i] = kResponse == Response::Lowpass ? low : kResponse == Response::Highpass ? high : band;
    }
    mLow = FlushDenormal(low);
    mBand = FlushDenormal(band);
}

void TParametricFilter::Lowpass(float frequency, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Lowpass>(Steady(*mTable, frequency), q, input, output);
}

void TParametricFilter::Highpass(float frequency, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Highpass>(Steady(*mTable, frequency), q, input, output);
}

void TParametricFilter::LowpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Lowpass>(Swept(*mTable, frequencies), q, input, output);
}

void TParametricFilter::HighpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Highpass>(Swept(*mTable, frequencies), q, input, output);
}

void TParametricFilter::BandpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output)
{
    Run<Response::Bandpass>(Swept(*mTable, frequencies), q, input, output);
}

} // namespace TDSP
