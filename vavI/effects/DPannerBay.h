#pragma once

#include "effects/DEffectBay.h"

namespace marrowfen {

/// A layer's balance between "left" and "right". Its value, from -1 to 1, is the node "pan.pan"; turning it to one side
/// only lowers the other.
class DPannerBay : public DEffectBay {
public:
    explicit DPannerBay(std::string_view name);

    std::unique_ptr<DNode> Clone() const override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void EffectProcess(const DEffectBlock& block) override;
};

} // namespace marrowfen
