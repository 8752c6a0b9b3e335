#pragma once

#include "dsp/TLookupTable.h"

#include <span>

namespace TDSP {

/// A one-pole allpass, and the lowpass and highpass made from it. The highpass inverts the polarity.
///
/// Frequencies are in Hz at the input buffer's sample rate, and their coefficients come from one shared table. An
/// output may be the input.
class TFirstOrderFilter : public TDSPObject {
public:
    /// Coefficient and state, for loops that run several filters side by side (see TBiquadFilter::Section), of one
    /// filter in floats or of several in FourLanes.
    template <typename Samples>
    struct BasicSection {
        Samples coefficient{};
        Samples state{};

        Samples Allpass(Samples x) { return AllpassStep(x, coefficient, state); }
        Samples Lowpass(Samples x) { return LowpassStep(x, coefficient, state); }
        Samples Highpass(Samples x) { return (Allpass(x) - x) * 0.5f; }
    };
    using Section = BasicSection<float>;
    /// A section in each lane; the lanes after the last are silent.
    using SectionLanes = BasicSection<FourLanes>;
    static SectionLanes ToLanes(std::span<const Section> sections);
    static Section FromLane(const SectionLanes& lanes, size_t lane)
    {
        return {lanes.coefficient[lane], lanes.state[lane]};
    }

    /// The steps of a section, for a float or for a vector of floats that steps several sections side by side.
    template <typename Samples>
    static Samples AllpassStep(Samples x, Samples coefficient, Samples& state)
    {
        const Samples fed = x - coefficient * state;
        const Samples y = state + coefficient * fed;
        state = FlushDenormal(fed);
        return y;
    }
    template <typename Samples>
    static Samples LowpassStep(Samples x, Samples coefficient, Samples& state)
    {
        return (x + AllpassStep(x, coefficient, state)) * 0.5f;
    }

    static std::unique_ptr<TFirstOrderFilter> Create(const std::string& name = {});
    /// Maps a frequency, as a fraction of the sample rate, to its coefficient.
    static const TLookupTable& GetCoefficientTable();

    explicit TFirstOrderFilter(const std::string& name = {});

    void Reset() override { mSection.state = 0.0f; }

    /// Tunes the section for those who step it sample by sample. The block operations leave this tuning alone.
    void SetCoefficient(float sampleRate, float frequency);

    void Allpass(float frequency, const TBuffer& input, TBuffer& output);
    void Lowpass(float frequency, const TBuffer& input, TBuffer& output);
    void Highpass(float frequency, const TBuffer& input, TBuffer& output);
    void LowpassInPlace(float frequency, TBuffer& buffer) { Lowpass(frequency, buffer, buffer); }
    void HighpassInPlace(float frequency, TBuffer& buffer) { Highpass(frequency, buffer, buffer); }
    void AllpassSweep(const TBuffer& frequencies, const TBuffer& input, TBuffer& output);
    void AllpassSweepInPlace(const TBuffer& frequencies, TBuffer& buffer) { AllpassSweep(frequencies, buffer, buffer); }

    Section& GetSection() { return mSection; }
    /// Whether what the filter remembers is quiet (see kQuietLevel), so that after a Reset it would hardly differ.
    bool IsAtRest() const { return IsQuiet(mSection.state); }
    /// A copy of the section, tuned to a frequency, for a loop to step; Resume takes its state back afterwards.
    Section Tuned(float sampleRate, float frequency) const;
    void Resume(const Section& section) { mSection.state = section.state; }

private:
    template <float (Section::*kStep)(float)>
    void Run(float frequency, const TBuffer& input, TBuffer& output);

    Section mSection;
};

} // namespace TDSP
