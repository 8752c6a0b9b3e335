#pragma once

#include "dsp/TLookupTable.h"

namespace TDSP {

/// A Chamberlin state-variable filter for 20 to 5000 Hz, at one frequency a block or one a sample. It works at the
/// sample rate that it was made for, whatever the buffers say. An output may be the input.
class TParametricFilter : public TDSPObject {
public:
    static std::unique_ptr<TParametricFilter> Create(float sampleRate, const std::string& name = {});

    explicit TParametricFilter(float sampleRate, const std::string& name = {});

    void Reset() override;

    void Lowpass(float frequency, float q, const TBuffer& input, TBuffer& output);
    void Highpass(float frequency, float q, const TBuffer& input, TBuffer& output);
    void LowpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    void HighpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);
    void BandpassSweep(const TBuffer& frequencies, float q, const TBuffer& input, TBuffer& output);

private:
    enum class Response { Lowpass, Highpass, Bandpass };

    template <Response kResponse, typename CoefficientAt>
    void Run(CoefficientAt coefficientAt, float q, const TBuffer& input, TBuffer& output);

    std::unique_ptr<TLookupTable> mTable;
    float mLow = 0.0f;
    float mBand = 0.0f;
};

} // namespace TDSP
