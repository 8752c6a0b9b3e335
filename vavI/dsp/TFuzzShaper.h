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
    void ProcessDrivenPairInPlace(TBuffer& buffer, TWaveShaper& other, TBuffer& otherBuffer,
                                  const TBuffer& drive) override;

    float ProcessSample(float) override { return 0.0f; }
    float ProcessSampleDriven(float, float) override { return 0.0f; }
    void Process(const TBuffer&, TBuffer&) override {}
    void ProcessDriven(const TBuffer&, const TBuffer&, TBuffer&) override {}

private:
    /// Each shaper works on its own buffer, all of one length. Every filter waits for its own previous sample, so
    /// shapers stepped in one loop share the waiting.
    template <size_t kCount>
    static void Fuzz(const std::array<TFuzzShaper*, kCount>& shapers, const std::array<TBuffer*, kCount>& buffers,
                     const float* drive);

    float mCentre;
    float mHighpassFrequency;
    float mLowpassFrequency;
    TFirstOrderFilter mHighpass;
    TFirstOrderFilter mLowpass;
};

} // namespace TDSP
