// A layer's usual effects, held to the sound that they made before their code was last made faster.

#include "support/effects/EffectRig.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

constexpr size_t kFrames = 8192;
const std::string kSoundFile = std::string(EFFECTS_DATA_FOLDER) + "/eq-compressor-reverb.f32";

/// The mix-down bench's settings. Noise, and then the tail alone, over a few returns of the reverb's lines.
StereoSignal NoiseThroughEqCompressorAndReverb(int blockFrames)
{
    StereoSignal signal = StereoSignal::Noise(kFrames / 2, 0.3f);
    signal.Append(StereoSignal::Constant(kFrames / 2, 0.0f, 0.0f));
    const std::pair<const char*, EffectSettings> chain[] = {
        {"Eq", {{"LowShelfFreq", "110"}, {"PeakFreq", "700"}, {"PeakGain", "6"}}},
        {"Compressor", {}},
        {"Reverb", {}},
    };
    for (const auto& [kind, settings] : chain)
        signal = EffectRig(kind, settings, blockFrames).Process(signal);
    return signal;
}

std::vector<float> ReadSound()
{
    std::ifstream file(kSoundFile, std::ios::binary);
    std::vector<float> samples(2 * kFrames);
    file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    EXPECT_EQ(file.gcount(), static_cast<std::streamsize>(samples.size() * sizeof(float))) << kSoundFile;
    return samples;
}

// Faster code may round differently: another FFT moves samples of this chain by up to 5e-7 of full scale, the
// reverb's impulse being built with the FFT as well. The tolerance is a tenth of the step of a 16-bit file; a fault
// moves samples by far more.
// At the blocks of a mix-down, and at those of a server that a musician plays through, where the reverb convolves
// in partitions.
TEST(LayerSound, StaysAsItWas)
{
    const std::vector<float> expected = ReadSound();
    for (const int blockFrames : {EngineRig::kDefaultBlockFrames, 128}) {
        const StereoSignal heard = NoiseThroughEqCompressorAndReverb(blockFrames);
        size_t differing = 0;
        for (size_t frame = 0; frame < kFrames; ++frame) {
            differing += std::abs(heard.left[frame] - expected[frame]) > 3e-6f;
            differing += std::abs(heard.right[frame] - expected[kFrames + frame]) > 3e-6f;
        }
        EXPECT_EQ(differing, 0u) << blockFrames << " frames a block";
    }
}

} // namespace
} // namespace marrowfen::test
