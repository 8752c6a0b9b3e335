/*
 * Scales each channel by its side's gain from the shared panner law, sample by sample while the
 * position moves, and otherwise by one gain for the whole block.
 */
#include "effects/DPannerBay.h"

#include "dsp/TLookupTable.h"
#include "effects/DPanLaw.h"

namespace marrowfen {

DPannerBay::DPannerBay(std::string_view name) : DEffectBay(name)
{
    // Left comes first, as the channel's index also picks the side's table.
    AddChannel("left");
    AddChannel("right");
    AddFloatParameter("pan", -1.0f, 1.0f, 0.0f, "pan");
}

std::unique_ptr<DNode> DPannerBay::Clone() const
{
    return CloneAs<DPannerBay>();
}

void DPannerBay::CreateDSP(unsigned, float, const DMessagePtr&)
{
    DPanLaw::ForPanners(); // So that no block has to build it.
}

void DPannerBay::EffectProcess(const DEffectBlock& block)
{
    const TDSP::TBuffer& pan = *block.controls[0];
    for (unsigned channel = 0; channel < kEffectChannels; ++channel) {
        const TDSP::TLookupTable& gains = DPanLaw::ForPanners().SideGains(channel);
        TDSP::TBuffer& output = *block.outputs[channel];
        if (block.controlsChanged) {
            // The gains fill the output before the input is read, so the two must not share a
            // buffer.
            gains.Lookup(pan, output);
            output.MultiplyInPlace(*block.inputs[channel]);
        } else {
            output.MultiplyScalar(*block.inputs[channel], gains.Lookup(pan.GetData()[0]));
        }
    }
}

} // namespace marrowfen
