#pragma once

#include "dsp/TWaveShaper.h"

#include <array>

namespace TDSP {

/// A Chebyshev polynomial that turns a full-scale sine into chosen amounts of its harmonics. It works on blocks only:
/// single samples give 0.
class THarmonicShaper final : public TWaveShaper {
public:
    static constexpr unsigned kMaxHarmonics = 5;

    /// One amplitude for each harmonic, the fundamental first. More than kMaxHarmonics of them give silence.
    static std::unique_ptr<THarmonicShaper> Create(const TBuffer& amplitudes, const std::string& name = {});

    explicit THarmonicShaper(const TBuffer& amplitudes, const std::string& name = {});

    void Reset() override;

    void ProcessInPlace(TBuffer& buffer) override { Process(buffer, buffer); }
    void Process(const TBuffer& input, TBuffer& output) override;

    float ProcessSample(float) override { return 0.0f; }
    float ProcessSampleDriven(float, float) override { return 0.0f; }

private:
    float EvaluatePolynomial(float x);

    unsigned mHarmonicCount;
    /// Entry k belongs to the power k + 1.
    std::array<float, kMaxHarmonics> mCoefficients{};
    std::array<TBiquadFilter, kMaxHarmonics> mAntialiasFilters;
};

} // namespace TDSP
