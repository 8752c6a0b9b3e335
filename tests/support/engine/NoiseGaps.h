#pragma once

#include <cstddef>
#include <span>

namespace marrowfen::test {

/// Noise stays at zero for a frame now and then; a gap is longer.
constexpr size_t kLongestZeroRunOfNoise = 2;

/// Of noise that was heard, the frames that lie in runs of silence longer than noise has.
inline size_t FramesInGaps(std::span<const float> heard)
{
    size_t silent = 0;
    size_t run = 0;
    for (const float sample : heard) {
        run = sample == 0.0f ? run + 1 : 0;
        silent += run == kLongestZeroRunOfNoise + 1 ? run : run > kLongestZeroRunOfNoise ? 1 : 0;
    }
    return silent;
}

} // namespace marrowfen::test
