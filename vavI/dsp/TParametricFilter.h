#pragma once

#include "dsp/TLookupTable.h"

#include <span>

namespace TDSP {

/// A Chamberlin state-variable filter for 20 to 5000 Hz, at one frequency a block or one a sample. It works at the
/// sample rate that it was made for, whatever the buffers say. An output may be the input.
class TParametricFilter : public TDSPObject {
public:
    enum class Response { Lowpass, Highpass, Bandpass };

    /// A filter and its buffers for a pair; the output may be the input.
    struct Channel {
        TParametricFilter& filter;
        const TBuffer& input;
        TBuffer& output;
    };

    static std::unique_ptr<TParametricFilter> Create(float sampleRate, const std::string& name = {});

    explicit TParametricFilter(float sampleRate, const std::string& name = {});

    void Reset() override;
    /// Whether what the filter remembers is quiet (see kQuietLevel), so that after a Reset it would hardly differ.
    bool IsAtRest() const { return IsQuiet(mLow) && IsQuiet(mBand); }

    void Lowpass(float frequency, float q, const TBuffer& input, TBuffer& output);
    void Highpass(float frequency, float q, const TBuffer& input, TBuffer& output);
    void LowpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    void HighpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    void BandpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    /// Lowpasses buffers of one length in place, each through its own filter at its own frequency, as Lowpass does.
    /// Every sample of a filter waits for the one before it, so filters stepped in one loop share the waiting.
    static void LowpassTogether(std::span<TParametricFilter* const> filters, std::span<const float> frequencies,
                                float q, std::span<TBuffer* const> buffers);
    /// The swept operation of that response in two channels of one length, at the same frequencies, in one loop.
    static void SweepPair(Response response, const TBuffer& frequencies, float q, const Channel& left,
                          const Channel& right);

    /// Two filters in series and their buffers, for a pair; the output may be the input.
    struct Series {
        TParametricFilter& first;
        TParametricFilter& second;
        const TBuffer& input;
        TBuffer& output;
    };
    /// SweepPair through each channel's first filter, and then through its second at `ratio` times the frequencies, as
    /// the two calls would leave every sample, in one loop: the second stage of a sample need not wait for the first
    /// stage of the next.
    static void SweepPairInSeries(Response first, Response second, const TBuffer& frequencies, float ratio, float q,
                                  const Series& left, const Series& right);

private:
    template <Response kResponse>
    static float Step(float x, float coefficient, float damping, float& low, float& band)
    {
        low += coefficient * band;
        const float high = x - low - damping * band;
        band += coefficient * high;
        return kResponse == Response::Lowpass ? low : kResponse == Response::Highpass ? high : band;
    }
    template <Response kResponse>
    static void SweepPairAs(const TBuffer& frequencies, float q, const Channel& left, const Channel& right);
    template <Response kFirst>
    static void SweepPairInSeriesFrom(Response second, const TBuffer& frequencies, float ratio, float q,
                                      const Series& left, const Series& right);
    template <Response kFirst, Response kSecond>
    static void SweepPairInSeriesAs(const TBuffer& frequencies, float ratio, float q, const Series& left,
                                    const Series& right);

    template <Response kResponse>
    void Run(float coefficient, float q, const TBuffer& input, TBuffer& output);
    template <Response kResponse>
    void RunSwept(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    template <size_t kCount>
    static void LowpassSome(TParametricFilter* const* filters, const float* frequencies, float q,
                            TBuffer* const* buffers);

    std::shared_ptr<const TLookupTable> mTable;
    float mLow = 0.0f;
    float mBand = 0.0f;
};

} // namespace TDSP
