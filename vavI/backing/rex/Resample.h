#pragma once

#include <span>

namespace marrowfen {

/// Fills the output with the input read `step` samples at a time, through a windowed sinc that also keeps out what
/// the new rate cannot hold. Beyond its ends the input counts as silence.
void Resample(std::span<const float> input, double step, std::span<float> output);

} // namespace marrowfen
