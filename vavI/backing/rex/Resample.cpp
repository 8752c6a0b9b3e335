#include "backing/rex/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace marrowfen {

namespace {

constexpr int kZeroCrossings = 24;
constexpr int kPointsPerCrossing = 256;
// The share of the lower rate's band that is kept; the filter's slope takes the rest.
constexpr double kBandwidth = 0.94;

/// One side of a sinc under a Blackman window, with zeros past its end for the interpolation to read.
std::vector<float> MakeKernel()
{
    constexpr int kPoints = kZeroCrossings * kPointsPerCrossing;
    std::vector<float> kernel(kPoints + 2, 0.0f);
    kernel[0] = 1;
    for (int point = 1; point < kPoints; ++point) {
        const double x = std::numbers::pi * point / kPointsPerCrossing;
        const double window = 0.42 + 0.5 * std::cos(x / kZeroCrossings) + 0.08 * std::cos(2 * x / kZeroCrossings);
        kernel[point] = static_cast<float>(std::sin(x) / x * window);
    }
    return kernel;
}

} // namespace

void Resample(std::span<const float> input, double step, std::span<float> output)
{
    static const std::vector<float> kernel = MakeKernel();
    const double cutoff = kBandwidth / std::max(step, 1.0);
    const double reach = kZeroCrossings / cutoff;

    for (size_t frame = 0; frame < output.size(); ++frame) {
        const double centre = static_cast<double>(frame) * step;
        const auto first = std::max<int64_t>(static_cast<int64_t>(std::ceil(centre - reach)), 0);
        const auto last = std::min<int64_t>(static_cast<int64_t>(centre + reach), std::ssize(input) - 1);

        double sum = 0;
        for (int64_t index = first; index <= last; ++index) {
            const double place = std::abs(static_cast<double>(index) - centre) * cutoff * kPointsPerCrossing;
            const auto point = static_cast<int>(place);
            sum += input[index] * (kernel[point] + (place - point) * (kernel[point + 1] - kernel[point]));
        }
        output[frame] = static_cast<float>(sum * cutoff);
    }
}

} // namespace marrowfen
