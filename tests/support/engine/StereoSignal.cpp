/*
 * Makes two-channel test signals, and measures, cuts and joins them. The length is read from the
 * left channel and used to index the right one too, so both must stay equally long. Trimmed only
 * finds its range and leaves the copying to Slice.
 */
#include "support/engine/StereoSignal.h"

#include "engine/DEngineSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace marrowfen::test {

StereoSignal StereoSignal::Constant(size_t frames, float left, float right)
{
    return {std::vector(frames, left), std::vector(frames, right)};
}

StereoSignal StereoSignal::Sine(size_t frames, double hertz, float amplitude)
{
    const double step = 2 * std::numbers::pi * hertz / kEngineSampleRate;
    std::vector<float> samples(frames);
    for (size_t frame = 0; frame < frames; ++frame)
        samples[frame] = amplitude * static_cast<float>(std::sin(step * static_cast<double>(frame)));
    return Mono(samples);
}

StereoSignal StereoSignal::Noise(size_t frames, float amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    // Odd multiples of a 16-bit step: never 0, and at an amplitude of 0.5 exact in a 16-bit file.
    const auto next = [&] {
        // A draw of 0 gives -16383 and a draw of 16383 gives 16383, so samples stay just inside
        // the amplitude.
        return amplitude * static_cast<float>(static_cast<int>(random() % 16384) * 2 - 16383) / 16384;
    };
    StereoSignal noise = Constant(frames, 0, 0);
    std::ranges::generate(noise.left, next);
    // Both calls draw from the one generator, so the right side goes on where the left one stopped
    // and differs from it.
    std::ranges::generate(noise.right, next);
    return noise;
}

float StereoSignal::Peak() const
{
    float peak = 0;
    for (size_t frame = 0; frame < Frames(); ++frame)
        peak = std::max({peak, std::abs(left[frame]), std::abs(right[frame])});
    return peak;
}

StereoSignal StereoSignal::Slice(size_t first, size_t frames) const
{
    first = std::min(first, Frames());
    // As first is clamped already, the subtraction cannot wrap: of 10 frames, Slice(8, 5) gives
    // the last 2 and Slice(12, 5) none.
    const size_t end = first + std::min(frames, Frames() - first);
    return {{left.data() + first, left.data() + end}, {right.data() + first, right.data() + end}};
}

StereoSignal StereoSignal::Trimmed() const
{
    const auto isSilent = [&](size_t frame) { return left[frame] == 0 && right[frame] == 0; };
    size_t first = 0;
    size_t end = Frames();
    while (first < end && isSilent(first))
        ++first;
    // If all frames are silent, first has reached end by now and the result is empty.
    while (end > first && isSilent(end - 1))
        --end;
    return Slice(first, end - first);
}

void StereoSignal::Append(const StereoSignal& more)
{
    left.insert(left.end(), more.left.begin(), more.left.end());
    right.insert(right.end(), more.right.begin(), more.right.end());
}

} // namespace marrowfen::test
