#pragma once

#include "effects/DEffectBay.h"
#include "engine/transport/DControlAutoFloatNode.h"

namespace marrowfen {

/// A layer's volume envelope, on "channel0" and "channel1". The breakpoints of the node "Automation" are played in time
/// with the transport: each holds until the next, its square is the gain, and the steps are softened.
///
/// Switching the effect off discards the envelope.
class DAutomationGainBay : public DEffectBay {
public:
    explicit DAutomationGainBay(std::string_view name);
    ~DAutomationGainBay() override;

    DControlAutoFloatNode& AutomationNode() { return mAutomation; }

    std::unique_ptr<DNode> Clone() const override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;
    void TransportAttached() override;
    void SwitchedOff() override;

private:
    /// The gain over a block: `before` up to `frame`, and `after` from there on.
    struct Step {
        float before;
        float after;
        unsigned frame;
    };
    struct DSP;

    Step FollowEnvelope(unsigned frames);

    DControlAutoFloatNode mAutomation{"Automation", 0.0f, 1.0f, 1.0f, ""};
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
