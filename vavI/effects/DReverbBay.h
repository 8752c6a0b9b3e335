#pragma once

#include "effects/DEffectBay.h"
#include "effects/ReverbImpulses.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace TDSP {
class TConvolver;
}

namespace marrowfen {

/// The reverb of a layer and of the drummer, on "channel1" and "channel2". The sum of the two is delayed, diffused and
/// coloured as "reverbtype" says, and rings out in delay lines of which each side has its own four.
class DReverbBay : public DEffectBay {
public:
    explicit DReverbBay(std::string_view name);
    ~DReverbBay() override;

    /// From 0, dry, to 1, reverb only. Any thread.
    void SetMix(float mix) { mMix.SetValue(mix); }

    std::unique_ptr<DNode> Clone() const override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void SetBlockSize(unsigned frames) override;
    void EffectProcess(const DEffectBlock& block) override;
    int64_t TailFrames() const override;
    /// Whether a block of these inputs would excite nothing, and is left out of the excitation. Counts them in.
    virtual bool IsExcitationAtRest(const TDSP::TBuffer& left, const TDSP::TBuffer& right);

private:
    struct DSP;

    void ApplyChange(const DMessagePtr& notice);
    void ApplyType();
    void SoundAsType();
    static std::unique_ptr<TDSP::TConvolver> MakeConvolver(ReverbImpulse impulse, unsigned frames);
    void PutConvolver(std::unique_ptr<TDSP::TConvolver>& convolver, ReverbImpulse impulse);
    bool ConvolverFits() const;
    DSPBuild PlanConvolver();
    void FitConvolver(std::unique_ptr<TDSP::TConvolver>& convolver, ReverbImpulse impulse);
    void AskForConvolver();
    void ApplySize();
    void ApplyDamping();

    DControlStringNode mType{"reverbtype", "Sweet"};
    DControlFloatNode mMix{"mix", 0.0f, 1.0f, 0.4f, "Mix"};
    DControlFloatNode mSize{"size", 0.5f, 4.0f, 2.0f, "Seconds"};
    DControlFloatNode mDamping{"damping", 0.0f, 1.0f, 0.5f, "Gain"};
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
