/*
 * Holds the output of the compressor's envelope forms just below full scale. Each override lets
 * TCompressor process first, then bounds the output buffers in place. The adaptive form reads a
 * soft curve from a table built in the constructor, while the others clip hard.
 */
#include "dsp/TLimiter.h"

#include "dsp/ShaperCurves.h"

#include <algorithm>

namespace TDSP {

namespace {

/// Two steps of a 16-bit file below full scale.
constexpr float kLimit = 0.99994f;
/// -10 dB
constexpr float kKnee = 0.31622776f;
/// Where the parabola above the knee levels out at the limit.
constexpr float kEdge = 2.0f * kLimit - kKnee;
constexpr unsigned kShaperPoints = 4096;

// The parabola leaves the knee with slope 1, so the curve has no corner there, and reaches kLimit
// with slope 0 at kEdge, about 1.684. An input of 1.0 gives about 0.829. Past kEdge the formula
// would bend back down, but the table spans only -kEdge to kEdge and holds its end values outside.
double SoftClip(double x)
{
    const double overKnee = std::max(std::fabs(x) - kKnee, 0.0);
    return x - std::copysign(overKnee * overKnee / (4.0 * (kLimit - kKnee)), x);
}

} // namespace

std::unique_ptr<TLimiter> TLimiter::Create(const std::string& name)
{
    return std::make_unique<TLimiter>(name);
}

std::unique_ptr<TLimiter> TLimiter::CreateWithSettings(float attackMs, float releaseMs, float ratio, float thresholdDb,
                                                       const std::string& name)
{
    auto limiter = Create(name);
    limiter->Configure(attackMs, releaseMs, ratio, thresholdDb);
    return limiter;
}

TLimiter::TLimiter(const std::string& name)
    : TCompressor(name.empty() ? "TLimiter" : name),
      mSignalClipper(-kLimit, kLimit, "SignalClipper"),
      mShaperTable(TLookupTable::Create(*SampleCurve(kShaperPoints, -kEdge, kEdge, SoftClip), -kEdge, kEdge,
                                        Interpolation::Linear, "Shaper Table"))
{
}

void TLimiter::SetThreshold(float decibels, bool)
{
    TCompressor::SetThreshold(decibels, false);
}

float TLimiter::ProcessWithEnvelope(const TBuffer& input, TBuffer& output, TBuffer& envelope)
{
    const float largestGain = TCompressor::ProcessWithEnvelope(input, output, envelope);
    mSignalClipper.Process(output);
    // This is the compressor's own figure; what the clipper takes off is not counted in it.
    return largestGain;
}

float TLimiter::ProcessLinkedWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                          TBuffer& envelope)
{
    const float largestGain = TCompressor::ProcessLinkedWithEnvelope(inputs, outputs, channels, envelope);
    for (unsigned channel = 0; channel < channels; ++channel)
        mSignalClipper.Process(*outputs[channel]);
    return largestGain;
}

float TLimiter::ProcessLinkedAdaptiveWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs,
                                                  unsigned channels, TBuffer& envelope)
{
    const float largestGain = TCompressor::ProcessLinkedAdaptiveWithEnvelope(inputs, outputs, channels, envelope);
    for (unsigned channel = 0; channel < channels; ++channel)
        mShaperTable->Lookup(*outputs[channel]);
    return largestGain;
}

} // namespace TDSP
