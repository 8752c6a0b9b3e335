#pragma once

#include "effects/DEffectBay.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace TDSP {
class TLimiter;
}

namespace marrowfen {

/// Guards the main output, "left" and "right", against overs: it compresses, and clips what is still too loud. "meter"
/// shows 1 minus the gain of the latest block.
class DLimiterBay : public DEffectBay {
public:
    explicit DLimiterBay(std::string_view name);
    ~DLimiterBay() override;

    std::unique_ptr<DNode> Clone() const override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void SetBlockSize(unsigned frames) override;
    void EffectProcess(const DEffectBlock& block) override;

private:
    DControlFloatNode mAttack{"attack", 0.01f, 40.0f, 5.0f, "mS"};
    DControlFloatNode mRelease{"release", 20.0f, 1000.0f, 250.0f, "mS"};
    DControlFloatNode mThreshold{"threshold", -0.1f, -10.0f, -4.0f, "dB"};
    DControlFloatNode mRatio{"ratio", 2.0f, 10.0f, 4.5f, "ratio"};
    DControlFloatNode mMeter{"meter", 0.0f, 1e6f, 1.0f, "reduction", /*usePool=*/true};
    std::unique_ptr<TDSP::TLimiter> mLimiter;
    std::unique_ptr<TDSP::TBuffer> mEnvelope;
};

} // namespace marrowfen
