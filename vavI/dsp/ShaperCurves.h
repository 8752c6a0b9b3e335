#pragma once

#include "dsp/TBuffer.h"

#include <cmath>

namespace TDSP {

/// Samples a function at `points` even steps from `min` to `max`.
template <typename Function>
std::unique_ptr<TBuffer> SampleCurve(unsigned points, float min, float max, Function function)
{
    auto curve = TBuffer::Create(points, 0.0f, "Shape");
    const double step = (static_cast<double>(max) - min) / (points - 1);
    for (unsigned i = 0; i < points; ++i)
        curve->SetSample(static_cast<float>(function(min + i * step)), i);
    return curve;
}

/// A curve through the origin with slope 1 that approaches `ceiling` above and `-depth` below.
inline auto ExponentialSaturation(double ceiling, double depth)
{
    return [=](double x) {
        return x >= 0.0 ? ceiling * (1.0 - std::exp(-x / ceiling)) : depth * (std::exp(x / depth) - 1.0);
    };
}

inline constexpr float kValveCurveReach = 10.0f;

/// An exponential saturation over plus and minus kValveCurveReach, scaled so that its ends are `span` apart.
inline std::unique_ptr<TBuffer> SampleValveCurve(double ceiling, double depth, float span)
{
    constexpr unsigned kPoints = 1000;
    auto curve = SampleCurve(kPoints, -kValveCurveReach, kValveCurveReach, ExponentialSaturation(ceiling, depth));
    curve->DivideScalarInPlace((curve->GetData()[kPoints - 1] - curve->GetData()[0]) / span);
    return curve;
}

} // namespace TDSP
