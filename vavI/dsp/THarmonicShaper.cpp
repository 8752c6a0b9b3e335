#include "dsp/THarmonicShaper.h"

namespace TDSP {

namespace {

/// Row n holds the Chebyshev polynomial of order n + 1, from the first power up. The constant terms are left out,
/// since the DC blocker would only remove them again.
constexpr float kChebyshev[THarmonicShaper::kMaxHarmonics][THarmonicShaper::kMaxHarmonics] = {
    {1}, {0, 2}, {-3, 0, 4}, {0, -8, 0, 8}, {5, 0, -20, 0, 16}};

/// The fraction of the sample rate below which every harmonic is kept.
constexpr float kHighestHarmonicCutoff = 0.4f;
/// Flushes a double at about the level where FlushDenormal flushes a float.
constexpr double kDoubleGuard = 0.03;

} // namespace

std::unique_ptr<THarmonicShaper> THarmonicShaper::Create(const TBuffer& amplitudes, const std::string& name)
{
    return std::make_unique<THarmonicShaper>(amplitudes, name);
}

THarmonicShaper::THarmonicShaper(const TBuffer& amplitudes, const std::string& name)
    : TWaveShaper(0.0f, name, "THarmonicShaper"),
      mHarmonicCount(amplitudes.GetSize() <= kMaxHarmonics ? amplitudes.GetSize() : 0)
{
    for (unsigned harmonic = 0; harmonic < mHarmonicCount; ++harmonic) {
        for (unsigned k = 0; k <= harmonic; ++k)
            mCoefficients[k] += amplitudes.GetData()[harmonic] * kChebyshev[harmonic][k];
        const float cutoff = kHighestHarmonicCutoff / static_cast<float>(harmonic + 1);
        mAntialiasFilters[harmonic].SetLowpass(1.0f, cutoff, kAntialiasQ);
    }
}

void THarmonicShaper::Reset()
{
    TWaveShaper::Reset();
    for (auto& filter : mAntialiasFilters)
        filter.Reset();
}

void THarmonicShaper::Process(const TBuffer& input, TBuffer& output)
{
    TFirstOrderFilter::Section dcBlocker = mDCBlocker.Tuned(output.GetSampleRate(), kDCBlockerFrequency);
    for (unsigned i = 0; i < input.GetSize(); ++i)
        output.SetSample(dcBlocker.Highpass(EvaluatePolynomial(input.GetData()[i])), i);
    mDCBlocker.Resume(dcBlocker);
}

// The signal is narrowed further before each higher power. Powers of a faint tail lie far below what a float can
// hold, so they are taken in double precision.
float THarmonicShaper::EvaluatePolynomial(float x)
{
    double sum = mCoefficients[0] * x;
    for (unsigned k = 1; k < mHarmonicCount; ++k) {
        x = mAntialiasFilters[k].GetSection().Step(x);
        double power = x;
        for (unsigned reached = 0; reached < k; ++reached)
            power *= x;
        sum += mCoefficients[k] * power;
    }
    return static_cast<float>((sum + kDoubleGuard) - kDoubleGuard);
}

} // namespace TDSP
