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
    bool IsAtRest() const override;

    void ProcessInPlace(TBuffer& buffer) override;
    /// The drive comes between the highpass and the clipping.
    void ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive) override;
    /// ProcessDrivenInPlace in each shaper, on its own buffer with its own drive, all of one length. Every filter
    /// waits for its own previous sample, so shapers stepped side by side, in the lanes of a vector, share the waiting.
    static void ProcessDrivenTogether(std::span<TFuzzShaper* const> shapers, std::span<TBuffer* const> buffers,
                                      std::span<const TBuffer* const> drives);

    float ProcessSample(float) override { return 0.0f; }
    float ProcessSampleDriven(float, float) override { return 0.0f; }
    void Process(const TBuffer&, TBuffer&) override {}
    void ProcessDriven(const TBuffer&, const TBuffer&, TBuffer&) override {}

private:
    /// A null drive is a gain of 1.
    template <size_t kCount>
    static void Fuzz(TFuzzShaper* const* shapers, TBuffer* const* buffers, const TBuffer* const* drives);

    float mCentre;
    float mHighpassFrequency;
    float mLowpassFrequency;
    TFirstOrderFilter mHighpass;
    TFirstOrderFilter mLowpass;
};

} // namespace TDSP
