/*
 * Samples one of two valve curves, chosen by the kind, and leaves all processing to the base
 * class.
 */
#include "dsp/TTubeShaper.h"

#include "dsp/ShaperCurves.h"

namespace TDSP {

namespace {

constexpr double kSymmetricLimit = 0.75;
constexpr double kSoftCeiling = 5.0;
constexpr double kHardDepth = 0.1;

} // namespace

std::unique_ptr<TTubeShaper> TTubeShaper::Create(TubeKind kind, float bias, float antialiasCutoff,
                                                 const std::string& name)
{
    return std::make_unique<TTubeShaper>(kind, bias, antialiasCutoff, name);
}

TTubeShaper::TTubeShaper(TubeKind kind, float bias, float antialiasCutoff, const std::string& name)
    : TWaveShaper(antialiasCutoff, name, "TTubeShaper")
{
    const auto curve = kind == TubeKind::Symmetric ? SampleValveCurve(kSymmetricLimit, kSymmetricLimit, 1.0f)
                                                   : SampleValveCurve(kSoftCeiling, kHardDepth, 1.0f);
    // Moving the range down by the bias has the effect of adding the bias to the input: with a
    // bias of 0.2, an input of 0 reads the curve where an unbiased shaper reads 0.2.
    SetCurve(*curve, -kValveCurveReach - bias, kValveCurveReach - bias);
}

} // namespace TDSP
