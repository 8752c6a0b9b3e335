#pragma once

#include "effects/DEffectBay.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace TDSP {
class TCompressor;
}

namespace marrowfen {

/// A layer's compressor, with one gain for "channel1" and "channel2" and automatic make-up. "threshold" counts decibels
/// below full scale, and "meter" shows 1 minus the gain of the latest block.
class DCompressorBay : public DEffectBay {
public:
    explicit DCompressorBay(std::string_view name);
    ~DCompressorBay() override;

    /// In program mode long loud passages release more slowly, which suits a whole mix.
    void SetProgram(bool on);

    std::unique_ptr<DNode> Clone() const override;
    void SetEnabled(bool enabled) override;
    /// Settings that don't mention the program mode switch it off.
    void ReadMeta(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;

private:
    DControlFloatNode mAttack{"attack", 0.5f, 50.0f, 10.0f, "msec"};
    DControlFloatNode mRelease{"release", 1.0f, 200.0f, 100.0f, "msec"};
    DControlFloatNode mThreshold{"threshold", 0.0f, 50.0f, 15.0f, "dB"};
    DControlFloatNode mRatio{"ratio", 2.0f, 10.0f, 4.0f, "Ratio"};
    DControlFloatNode mMeter{"meter", 0.0f, 1e6f, 0.0f, "reduction", /*usePool=*/true};
    DControlStringNode mProgram{"program", kSwitchOff};
    std::unique_ptr<TDSP::TCompressor> mCompressor;
};

} // namespace marrowfen
