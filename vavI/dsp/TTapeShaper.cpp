#include "dsp/TTapeShaper.h"

#include "dsp/ShaperCurves.h"

namespace TDSP {

namespace {

constexpr unsigned kCurvePoints = 512;
/// This many widths out, the curve is within 0.04% of its limit.
constexpr float kReachInWidths = 8.0f;

} // namespace

std::unique_ptr<TTapeShaper> TTapeShaper::Create(float width, float antialiasCutoff, const std::string& name)
{
    return std::make_unique<TTapeShaper>(width, antialiasCutoff, name);
}

TTapeShaper::TTapeShaper(float width, float antialiasCutoff, const std::string& name)
    : TWaveShaper(antialiasCutoff, name, "TTapeShaper")
{
    const float reach = kReachInWidths * width;
    SetCurve(*SampleCurve(kCurvePoints, -reach, reach, ExponentialSaturation(width, width)), -reach, reach);
}

} // namespace TDSP
