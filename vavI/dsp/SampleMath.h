#pragma once

#include <cmath>
#include <cstddef>

namespace TDSP {

/// Four floats that the processor steps in one instruction. Each lane's arithmetic is exactly that of a float, so
/// filters that run side by side in the lanes give what each gives alone.
using FourLanes = float __attribute__((vector_size(16)));
inline constexpr size_t kLanesInARegister = 4;

/// The rate for which the members that never see a buffer's own rate are tuned.
inline constexpr float kNominalSampleRate = 44100.0f;
inline constexpr float kSecondsPerMillisecond = 0.001f;

/// Turns values far below hearing into exactly zero. A decaying recursion would otherwise end among the denormal
/// numbers, on which the processor is a hundred times slower. Samples are a float or a vector of floats.
template <typename Samples>
Samples FlushDenormal(Samples value)
{
    constexpr float kGuard = 1e-10f;
    return (value + kGuard) - kGuard;
}

/// A trillionth of full scale, 240 dB down: a filter whose memory has fallen below this has nothing left to say. The
/// flush above still leaves a swept filter circling a little above zero for ever.
inline constexpr float kQuietLevel = 1e-12f;

inline bool IsQuiet(float value)
{
    return std::fabs(value) <= kQuietLevel;
}

/// Limits a value to a range; NaN gives `low`.
inline float ClipSample(float value, float low, float high)
{
    const float raised = value >= low ? value : low;
    return value > high ? high : raised;
}

/// A length or delay in whole samples: truncated, with negative values and NaN giving 0.
inline unsigned WholeSamples(float samples)
{
    constexpr float kLongest = 1 << 30;
    return static_cast<unsigned>(static_cast<int>(ClipSample(samples, 0.0f, kLongest)));
}

inline float DecibelsToGain(float decibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(0.05f * decibels)));
}

} // namespace TDSP
