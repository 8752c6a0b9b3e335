#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small drum sessions whose every hit is a pulse, so that a test can tell when it came and which section played it.

namespace marrowfen::test {

struct PulseSection {
    /// The height of its pulses, in hundredths of full scale.
    int level;
    int intensity = 50;
    /// "fill", "both", or empty for a plain groove.
    std::string role = {};
};

struct PulsePart {
    std::string name;
    std::vector<PulseSection> sections;
    /// Further lines of the part file.
    std::string extra = {};
};

/// Writes the parts, and for each level a stereo loop of one beat, "pulse<level>.rx2".
void WritePulseParts(const std::string& folder, const std::vector<PulsePart>& parts);

/// The folder of the drum-session search path that this process's tests install into, with a trailing slash.
const std::string& PulseSessionFolder();
/// Packs a folder as the installed session of that name.
void InstallSession(const std::string& name, const std::string& folder);
/// The session also gets a picture.
void InstallPulseSession(const std::string& name, const std::vector<PulsePart>& parts);

struct Pulse {
    int64_t frame;
    int level;
};

/// The pulses that end within the samples. Those that coincide are one, with the sum of their levels.
std::vector<Pulse> FindPulses(const std::vector<float>& samples);

} // namespace marrowfen::test
