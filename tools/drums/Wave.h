#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marrowfen::drums {

inline constexpr int kSampleRate = 44100;
inline constexpr int kTicksPerBeat = 15360;

/// Stereo 16-bit samples, interleaved.
using Sound = std::vector<int16_t>;

/// One of a loop's sounds, heard at a tick.
struct Placement {
    int tick;
    size_t sound;
};

/// The first channel of a 16-bit WAV file at our rate. Throws for any other file.
std::vector<float> ReadSample(const std::string& path);

/// A WAV file that holds each sound once and whole, with a play list that places it wherever it is heard. So nothing
/// is cut off by the hit that follows it, at any tempo.
std::string WriteLoop(const std::vector<Sound>& sounds, const std::vector<Placement>& placements, int beats);

} // namespace marrowfen::drums
