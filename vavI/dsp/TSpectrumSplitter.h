#pragma once

#include "dsp/TBiquadFilter.h"

namespace TDSP {

/// Splits a signal into a fourth-order low band and the rest, so that the two add up to the input again. Everything
/// is in the low band until SetCrossover.
class TSpectrumSplitter : public TDSPObject {
public:
    static std::unique_ptr<TSpectrumSplitter> Create(const std::string& name = {});

    explicit TSpectrumSplitter(const std::string& name = {});

    void Reset() override;

    void SetCrossover(float sampleRate, float frequency);
    /// Either output may be the input.
    void Split(const TBuffer& input, TBuffer& lowOutput, TBuffer& highOutput);

private:
    TBiquadFilter mLowpass{"Lowpass"};
    TBiquadFilter mSecondLowpass{"SecondLowpass"};
};

} // namespace TDSP
