#pragma once

#include "effects/DEffectBay.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <array>

namespace marrowfen {

/// A layer's equaliser for "channel1" and "channel2": low cut, low shelf, peak, high shelf and high cut, in that order.
/// Each band's frequency is one of a few steps, of which the first is "off"; so is a value that is none of them.
class DEQBay : public DEffectBay {
public:
    static constexpr size_t kBandCount = 5;

    explicit DEQBay(std::string_view name);
    ~DEQBay() override;

    /// Tunes a band's filters, if there are any, to its nodes.
    void SetBand(size_t band);

    std::unique_ptr<DNode> Clone() const override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;
    bool IsAtRest() const override;
    void Rest(const DEffectBlock& block) override;

private:
    struct Band {
        DControlStringNode* frequency = nullptr;
        DControlFloatNode* gain = nullptr; // The cuts have none.
    };
    struct DSP;

    std::array<Band, kBandCount> mBands;
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
