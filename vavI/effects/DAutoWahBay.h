#pragma once

#include "effects/DEffectBay.h"
#include "engine/transport/DControlTempoSyncNode.h"

#include <array>

namespace marrowfen {

/// A layer's wah: two swept filters in series and a soft saturation, on "channel1" and "channel2". By "controlmode" the
/// sweep follows the input's level, stands still, or runs through the steps "seq0" to "seq7" in time with the
/// transport. It cannot be cloned.
class DAutoWahBay : public DEffectBay {
public:
    explicit DAutoWahBay(std::string_view name);
    ~DAutoWahBay() override;

    void SetEnabled(bool enabled) override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;
    bool IsAtRest() const override;
    void Rest(const DEffectBlock& block) override;
    void TransportAttached() override;

private:
    static constexpr size_t kMostSteps = 8;
    struct DSP;

    float FillSweep(const DEffectBlock& block, TDSP::TBuffer& sweep);
    void FollowLevel(const DEffectBlock& block, TDSP::TBuffer& sweep);
    void RunSequencer(TDSP::TBuffer& sweep);
    bool StepIsOver(unsigned frames);
    void ShowStep();
    bool IsSequencing() const;

    DControlTempoSyncNode mSpeed{"speed", 500.0f, 20.0f, 100.0f};
    DControlFloatNode mBandwidth{"bandwidth", 1.5f, 3.5f, 2.5f, "Q"};
    DControlFloatNode mRange{"range", 0.0f, 1.0f, 0.5f, "Range"};
    DControlFloatNode mSensitivity{"sensitivity", 0.2f, 1.0f, 0.6f, "Sensitivity"};
    std::array<DControlFloatNode*, kMostSteps> mStepValues{};
    DControlStringNode mFilterMode{"filtermode", "lp"};
    DControlStringNode mControlMode{"controlmode", "envelope"};
    DControlStringNode mStepIndicator{"stepindicator", "0"};
    DControlStringNode mSteps{"steps", "eight"};
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
