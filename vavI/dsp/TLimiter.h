#pragma once

#include "dsp/TClipper.h"
#include "dsp/TCompressor.h"

namespace TDSP {

/// A compressor without make-up gain. The forms that take an envelope buffer also keep the output below full scale:
/// the adaptive one with a soft knee, the others by clipping.
class TLimiter : public TCompressor {
public:
    static std::unique_ptr<TLimiter> Create(const std::string& name = {});
    static std::unique_ptr<TLimiter> CreateWithSettings(float attackMs, float releaseMs, float ratio, float thresholdDb,
                                                        const std::string& name = {});

    explicit TLimiter(const std::string& name = {});

    /// The flag is ignored.
    void SetThreshold(float decibels, bool automaticMakeup) override;

    float ProcessWithEnvelope(const TBuffer& input, TBuffer& output, TBuffer& envelope) override;
    float ProcessLinkedWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                    TBuffer& envelope) override;
    float ProcessLinkedAdaptiveWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                            TBuffer& envelope) override;

private:
    TClipper mSignalClipper;
    std::unique_ptr<TLookupTable> mShaperTable;
};

} // namespace TDSP
