#include "foundation/parameters/ParameterScale.h"

#include <cmath>

namespace marrowfen {

bool ExceedsTolerance(float from, float to, float tolerance)
{
    const float step = std::fabs(from - to);
    return step / std::fabs(to) > tolerance || step / std::fabs(from) > tolerance;
}

float DefinedNormal(double normal)
{
    return std::isfinite(normal) ? static_cast<float>(normal) : 0.0f;
}

int64_t TruncateToInt64(double number)
{
    constexpr double kLimit = 0x1p63;
    if (std::isnan(number))
        return 0;
    if (std::fabs(number) >= kLimit)
        return number > 0 ? INT64_MAX : INT64_MIN;
    return static_cast<int64_t>(number);
}

} // namespace marrowfen
