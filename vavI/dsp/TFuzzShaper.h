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
    /// The filters' sections of one shaper, tuned for a block, and that block's samples.
    struct Channel {
        Channel(TFuzzShaper& shaper, TBuffer& buffer);
        void Resume() const;

        TFuzzShaper& shaper;
        TBiquadFilter::Section antialias;
        TFirstOrderFilter::Section highpass;
        TFirstOrderFilter::Section lowpass;
        TFirstOrderFilter::Section dcBlocker;
        TBuffer& buffer;
    };

    /// Every filter waits for its own previous sample, so channels stepped in one loop share the waiting.
    template <size_t kCount>
    static void Fuzz(std::array<Channel, kCount> channels, const float* drive);

    float mCentre;
    float mHighpassFrequency;
    float mLowpassFrequency;
    TFirstOrderFilter mHighpass;
    TFirstOrderFilter mLowpass;
};

} // namespace TDSP
