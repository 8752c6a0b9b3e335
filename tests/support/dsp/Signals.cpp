/*
 * Makes test signals, measures them and carries them between vectors and TBuffer.
 * LargestDifference and IsFinite both rest on Peak, which passes on NaN and infinity, so one bad
 * sample shows up in either. ProcessInBlocks runs a whole signal through a block processor and
 * collects the output at the same positions.
 */
#include "support/dsp/Signals.h"

#include <algorithm>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace marrowfen::test {

Signal Sine(size_t frames, double frequency, float amplitude, double sampleRate)
{
    Signal signal(frames);
    // The phase is computed from the index in double precision, so rounding errors do not add up
    // over a long signal.
    for (size_t i = 0; i < frames; ++i)
        signal[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    return signal;
}

Signal Noise(size_t frames, float amplitude, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Signal signal(frames);
    std::generate(signal.begin(), signal.end(), [&] { return uniform(generator); });
    return signal;
}

Signal Impulse(size_t frames)
{
    Signal signal(frames);
    // For a length of 0 this throws std::out_of_range.
    signal.at(0) = 1.0f;
    return signal;
}

float Rms(std::span<const float> signal)
{
    double sum = 0.0;
    for (double sample : signal)
        sum += sample * sample;
    // An empty signal would divide 0 by 0, hence the test. The samples 3 and 4 give the root of 25
    // / 2, about 3.54.
    return signal.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / signal.size()));
}

float Peak(std::span<const float> signal)
{
    float peak = 0.0f;
    for (float sample : signal) {
        // std::max would keep the old peak when compared with NaN, and so hide it.
        if (std::isnan(sample))
            return sample;
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

float LargestDifference(std::span<const float> a, std::span<const float> b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    Signal difference(a.size());
    std::transform(a.begin(), a.end(), b.begin(), difference.begin(), std::minus<float>());
    return Peak(difference);
}

bool IsFinite(std::span<const float> signal)
{
    return std::isfinite(Peak(signal));
}

float AmplitudeAt(std::span<const float> signal, double frequency, double sampleRate)
{
    // A Hann window keeps other frequencies from leaking in. It halves the sum, as does the negative frequency.
    const double length = static_cast<double>(signal.size());
    std::complex<double> sum;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length);
        sum +=
            static_cast<double>(signal[i]) * std::polar(window, -2.0 * std::numbers::pi * frequency * i / sampleRate);
    }
    // A sine of amplitude 0.5 over 1000 samples sums to about 125, and 4 * 125 / 1000 gives 0.5
    // again. At frequency 0 there is no separate negative half, so a constant reads twice its
    // height.
    return static_cast<float>(4.0 * std::abs(sum) / length);
}

std::unique_ptr<TDSP::TBuffer> ToBuffer(std::span<const float> signal, float sampleRate)
{
    auto buffer = TDSP::TBuffer::Create(static_cast<unsigned>(signal.size()), sampleRate);
    buffer->CopyFromFloats(signal.data(), buffer->GetSize());
    return buffer;
}

Signal ToSignal(const TDSP::TBuffer& buffer)
{
    return Signal(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Signal ProcessInBlocks(std::span<const float> signal, unsigned blockSize,
                       const std::function<void(TDSP::TBuffer&)>& process)
{
    Signal result(signal.size());
    const auto block = TDSP::TBuffer::Create(blockSize, kNominalSampleRate);
    // Ten samples in blocks of 4 run as 4, 4 and 2. The block size must not be 0, or the offset
    // would never advance.
    for (size_t offset = 0; offset < signal.size(); offset += blockSize) {
        const auto frames = static_cast<unsigned>(std::min<size_t>(blockSize, signal.size() - offset));
        block->SetLength(frames);
        block->CopyFromFloats(signal.data() + offset, frames);
        process(*block);
        block->CopyToFloats(result.data() + offset, frames);
    }
    return result;
}

} // namespace marrowfen::test
