#pragma once

#include <cstddef>
#include <vector>

namespace marrowfen::test {

/// Two channels of equal length.
struct StereoSignal {
    static StereoSignal Mono(const std::vector<float>& samples) { return {samples, samples}; }
    static StereoSignal Constant(size_t frames, float left, float right);
    static StereoSignal Sine(size_t frames, double hertz, float amplitude = 0.5f);
    /// Different on the two sides, the same on every run, and never 0: any lost, late or swapped sample shows.
    static StereoSignal Noise(size_t frames, float amplitude = 0.5f, unsigned seed = 1);

    size_t Frames() const { return left.size(); }
    float Peak() const;
    /// Cut short at the end of the signal.
    StereoSignal Slice(size_t first, size_t frames) const;
    /// Without the frames before the first and after the last that is not 0.
    StereoSignal Trimmed() const;
    void Append(const StereoSignal& more);

    bool operator==(const StereoSignal&) const = default;

    std::vector<float> left;
    std::vector<float> right;
};

} // namespace marrowfen::test
