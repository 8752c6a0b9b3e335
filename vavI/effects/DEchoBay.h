#pragma once

#include "effects/DEffectBay.h"
#include "engine/transport/DControlTempoSyncNode.h"
#include "foundation/DFunkyObserverNode.h"

#include <array>

namespace TDSP {
class TFeedbackDelayNetwork;
}

namespace marrowfen {

/// A layer's echo on "left" and "right", with four lines that each have a "level" and a "delay". Line 0 repeats on the
/// left and line 3 on the right; lines 1 and 2 feed each other, so their repeats bounce between the sides.
class DEchoBay : public DEffectBay {
public:
    explicit DEchoBay(std::string_view name);
    ~DEchoBay() override;

    std::unique_ptr<DNode> Clone() const override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void SetBlockSize(unsigned frames) override;
    void EffectProcess(const DEffectBlock& block) override;
    int64_t TailFrames() const override;
    void TransportAttached() override;

private:
    static constexpr unsigned kLineCount = 4;
    using PerLine = std::array<float, kLineCount>;

    struct Line {
        DControlFloatNode* level = nullptr;
        DControlTempoSyncNode* delay = nullptr;
    };

    void UpdateNetwork(const DMessagePtr& notice);
    void AskForLongerLines();
    PerLine DelayTimes() const;

    DControlFloatNode mFeedback{"feedback", 0.0f, 0.75f, 0.375f, "Feedback"};
    DControlFloatNode mDamping{"damping", 2000.0f, 400.0f, 1000.0f, "Hz"};
    std::array<Line, kLineCount> mLines;
    std::unique_ptr<TDSP::TFeedbackDelayNetwork> mNetwork;
    /// For a longer delay that is set in the audio thread's turn, which must not allocate.
    const DMessagePtr mLengthenJob;
    DFunkyObserverNode<DEchoBay> mParameterObserver{"paramobserver", this, &DEchoBay::UpdateNetwork};
};

} // namespace marrowfen
