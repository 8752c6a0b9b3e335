#pragma once

#include "dsp/TWaveShaper.h"

namespace TDSP {

/// Hard clipping around an offset, between a highpass and a lowpass. It works in place only: its other operations
/// return 0 or leave their output alone.
class TFuzzShaper final : public TWaveShaper {
public:
    static std::unique_ptr<TFuzzShaper> Create(float centre, float highpassFrequency, float lowpassFrequency,
                                               const std::string& name = {});

    TFuzzShaper(float centre, float highpassFrequency, float lowpassFrequency, const std::string& name = {});

    void Reset() override;

    void ProcessInPlace(TBuffer& buffer) override;
    /// The drive comes between the highpass and the clipping.
    void ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive) override;

    float ProcessSample(float) override { return 0.0f; }
    float ProcessSampleDriven(float, float) override { return 0.0f; }
    void Process(const TBuffer&, TBuffer&) override {}
    void ProcessDriven(const TBuffer&, const TBuffer&, TBuffer&) override {}

private:
    void Fuzz(TBuffer& buffer, const float* drive);

    float mCentre;
    float mHighpassFrequency;
    float mLowpassFrequency;
    TFirstOrderFilter mHighpass;
    TFirstOrderFilter mLowpass;
};

} // namespace TDSP
