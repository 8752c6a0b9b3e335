#pragma once

#include <cstdint>

namespace marrowfen {

/// How a parameter's value maps to its normal, the 0 to 1 travel of a knob.
enum class ParameterScale {
    Identity = 0,
    Linear = 1,
    Logarithmic = 2,
    SplitLogarithmic = 4, ///< For gains: the value 1 sits at half travel. Float parameters only.
    Callbacks = 5,
};

/// True when the step exceeds `tolerance` relative to either end, so a step to or from 0 always counts.
bool ExceedsTolerance(float from, float to, float tolerance);

/// 0 where a scale has no answer (an empty range, say): a normal that is not a number could never be turned again.
float DefinedNormal(double normal);

/// Truncates toward zero and saturates, since files and peers can supply numbers of any size.
int64_t TruncateToInt64(double number);

} // namespace marrowfen
