#include "effects/DPannerBay.h"

#include "dsp/TLookupTable.h"

#include <array>
#include <numbers>

namespace marrowfen {

namespace {

using TDSP::TLookupTable;

constexpr unsigned kLawPoints = 100;
constexpr float kPositionPerPoint = 2.0f / (kLawPoints - 1);

/// The gains of the channel on one side (-1 or 1): unity there, and a quarter cosine toward the other.
std::unique_ptr<TLookupTable> BuildGains(float side, const char* shapeName, const char* tableName)
{
    TDSP::TBuffer shape(kLawPoints, 0.0f, shapeName);
    for (unsigned point = 0; point < kLawPoints; ++point) {
        const float position = static_cast<float>(point) * kPositionPerPoint - 1.0f;
        const auto falling = static_cast<float>(std::cos(position * std::numbers::pi / 2));
        shape.SetSample(position * side < 0.0f ? falling : 1.0f, point);
    }
    return TLookupTable::Create(shape, -1.0f, 1.0f, TDSP::Interpolation::None, tableName);
}

/// One table for each channel, shared by every panner. Never freed: audio may still run at exit.
const std::array<const TLookupTable*, kEffectChannels>& PanLaw()
{
    static const std::array<const TLookupTable*, kEffectChannels> law{
        BuildGains(-1.0f, "Left Panner Shape", "LeftGains").release(),
        BuildGains(1.0f, "Right Panner Shape", "RightGains").release()};
    return law;
}

} // namespace

DPannerBay::DPannerBay(std::string_view name) : DEffectBay(name)
{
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
    PanLaw(); // So that no block has to build it.
}

void DPannerBay::EffectProcess(const DEffectBlock& block)
{
    const TDSP::TBuffer& pan = *block.controls[0];
    for (unsigned channel = 0; channel < kEffectChannels; ++channel) {
        const TLookupTable& gains = *PanLaw()[channel];
        TDSP::TBuffer& output = *block.outputs[channel];
        if (block.controlsChanged) {
            gains.Lookup(pan, output);
            output.MultiplyInPlace(*block.inputs[channel]);
        } else {
            output.MultiplyScalar(*block.inputs[channel], gains.Lookup(pan.GetData()[0]));
        }
    }
}

} // namespace marrowfen
