#pragma once

#include "dsp/SampleMath.h"
#include "dsp/TBuffer.h"

#include <functional>
#include <span>
#include <vector>

namespace marrowfen::test {

using Signal = std::vector<float>;
using TDSP::kNominalSampleRate;

Signal Sine(size_t frames, double frequency, float amplitude = 1.0f, double sampleRate = kNominalSampleRate);
/// Uniform white noise; the same seed gives the same samples.
Signal Noise(size_t frames, float amplitude = 1.0f, unsigned seed = 1);
/// 1 at the first sample, then silence.
Signal Impulse(size_t frames);

float Rms(std::span<const float> signal);
/// NaN if any sample is, so that no comparison with it holds.
float Peak(std::span<const float> signal);
/// The peak of the difference; infinite when the lengths differ.
float LargestDifference(std::span<const float> a, std::span<const float> b);
bool IsFinite(std::span<const float> signal);
/// The amplitude of the sine of that frequency within the signal, which should hold many of its cycles.
float AmplitudeAt(std::span<const float> signal, double frequency, double sampleRate = kNominalSampleRate);

std::unique_ptr<TDSP::TBuffer> ToBuffer(std::span<const float> signal, float sampleRate = kNominalSampleRate);
inline std::unique_ptr<TDSP::TBuffer> ToBuffer(std::initializer_list<float> samples)
{
    return ToBuffer(std::span(samples.begin(), samples.size()));
}
Signal ToSignal(const TDSP::TBuffer& buffer);

/// Cuts a signal into blocks, of which the last may be shorter, and lets `process` change each in place.
Signal ProcessInBlocks(std::span<const float> signal, unsigned blockSize,
                       const std::function<void(TDSP::TBuffer&)>& process);

} // namespace marrowfen::test
