#pragma once

#include "dsp/SampleMath.h"
#include "dsp/TBuffer.h"

#include <span>

namespace TDSP {

/// A second-order filter, a pass-through until it is given a response. The setters keep the state, so the response
/// can change between blocks without a click; they are too slow to call for every sample.
class TBiquadFilter : public TDSPObject {
public:
    /// Coefficients and state in transposed direct form II, of one filter in floats or of several in FourLanes.
    /// Every sample of a filter waits for the one before it, so a loop that steps copies of several sections runs them
    /// all in little more than the time of one.
    template <typename Samples>
    struct BasicSection {
        Samples b0 = Samples{} + 1.0f, b1{}, b2{};
        Samples a1{}, a2{};
        Samples z1{}, z2{};

        Samples Step(Samples x)
        {
            const Samples y = b0 * x + z1;
            z1 = FlushDenormal((b1 * x + z2) - a1 * y);
            z2 = FlushDenormal(b2 * x - a2 * y);
            return y;
        }
    };
    using Section = BasicSection<float>;
    /// A section in each lane; the lanes after the last are silent.
    using SectionLanes = BasicSection<FourLanes>;
    static SectionLanes ToLanes(std::span<const Section> sections);
    /// Inline, as a call would keep a loop's lanes out of the processor's registers.
    static Section FromLane(const SectionLanes& lanes, size_t lane)
    {
        return {lanes.b0[lane], lanes.b1[lane], lanes.b2[lane], lanes.a1[lane],
                lanes.a2[lane], lanes.z1[lane], lanes.z2[lane]};
    }

    static std::unique_ptr<TBiquadFilter> Create(const std::string& name = {});

    explicit TBiquadFilter(const std::string& name = {});

    void Reset() override;

    void SetPassThrough();
    void SetLowpass(float sampleRate, float frequency, float q);
    void SetHighpass(float sampleRate, float frequency, float q);
    void SetPeak(float sampleRate, float frequency, float q, float gainDb);
    void SetLowShelf(float sampleRate, float frequency, float slope, float gainDb);
    void SetHighShelf(float sampleRate, float frequency, float slope, float gainDb);

    void Process(TBuffer& buffer) { Process(buffer, buffer); }
    /// Filters as many samples as the input holds.
    void Process(const TBuffer& input, TBuffer& output);
    /// Filters two buffers of one size in place, each with its own filter, nearly twice as fast as two calls.
    static void ProcessPair(TBiquadFilter& leftFilter, TBuffer& left, TBiquadFilter& rightFilter, TBuffer& right);
    /// As ProcessPair, through each side's filters in turn, in one pass: no filter waits for the sample of another, so
    /// a few of them cost little more than one. Both sides have as many filters.
    static void ProcessPairInSeries(std::span<TBiquadFilter* const> leftFilters, TBuffer& left,
                                    std::span<TBiquadFilter* const> rightFilters, TBuffer& right);

    Section& GetSection() { return mSection; }
    /// Whether what the filter remembers is quiet (see kQuietLevel), so that after a Reset it would hardly differ.
    bool IsAtRest() const { return IsQuiet(mSection.z1) && IsQuiet(mSection.z2); }

private:
    void SetCoefficients(float b0, float b1, float b2, float a0, float a1, float a2);
    void SetShelf(float side, float sampleRate, float frequency, float slope, float gainDb);

    Section mSection;
};

} // namespace TDSP
