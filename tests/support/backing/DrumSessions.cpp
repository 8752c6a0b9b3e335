/*
 * Packs small drum sessions and finds their hits again in audio. InstallPulseSession writes part
 * files and pulse loops into a scratch folder, adds a picture and has InstallSession zip the
 * result into one folder shared by the process. FindPulses is the counterpart of PulseLoop: both
 * rely on kPulseFrames, and a pulse's height carries the level of its section.
 */
#include "support/backing/DrumSessions.h"

#include "foundation/DException.h"
#include "foundation/Format.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/ZipFiles.h"
#include "support/TestEnvironment.h"
#include "support/backing/WaveBytes.h"

#include <cmath>

namespace marrowfen::test {

namespace {

constexpr int kPulseFrames = 32;
constexpr int kLoopFrames = 64;

std::string PulseLoop(int level)
{
    std::string samples;
    for (int frame = 0; frame < kLoopFrames; ++frame) {
        // Level 25 gives 25 * 32768 / 100 = 8192, a quarter of full scale. The level has to stay
        // below 100, which would give 32768, one more than 16 bits hold.
        const auto sample = static_cast<int16_t>(frame < kPulseFrames ? level * 32768 / 100 : 0);
        samples += Bytes(sample, sample);
    }
    return WaveFile(FormatChunk(2) + AcidChunk(1) + Chunk("data", samples));
}

} // namespace

void WritePulseParts(const std::string& folder, const std::vector<PulsePart>& parts)
{
    for (const PulsePart& part : parts) {
        std::string text;
        int entry = 0;
        for (const PulseSection& section : part.sections) {
            // The key has its opening quote but no closing one, which each line adds after the
            // field's name.
            const std::string key = Format("\"DrumSection%d.", entry++);
            text += Format("%srexfile\":\"pulse%d\"\n%sintensity\":%d\n", key, section.level, key, section.intensity);
            if (!section.role.empty())
                text += key + section.role + "\":\"true\"\n";
            WriteFile(Format("%s/pulse%d.rx2", folder, section.level), PulseLoop(section.level));
        }
        WriteFile(folder + '/' + part.name + ".pdp", text + part.extra);
    }
}

const std::string& PulseSessionFolder()
{
    // Initialised on the first call only, so the search path gets the folder once.
    static const std::string folder = [] {
        const std::string made = MakeScratchFolder() + '/';
        DSearchPath::Get(kSearchPathDrumSessions)->AddFolder(made);
        return made;
    }();
    return folder;
}

void InstallSession(const std::string& name, const std::string& folder)
{
    if (!ZipFolder(folder + '/', PulseSessionFolder() + name + ".mrd", true))
        throw DException("The session " + name + " could not be packed.");
}

void InstallPulseSession(const std::string& name, const std::vector<PulsePart>& parts)
{
    const std::string folder = MakeScratchFolder();
    WritePulseParts(folder, parts);
    WriteFile(folder + "/drumscreen.png", "picture");
    InstallSession(name, folder);
}

std::vector<Pulse> FindPulses(const std::vector<float>& samples)
{
    // By their ends, since their beginnings are faded in.
    std::vector<Pulse> pulses;
    // A pulse ends at the first zero after a nonzero sample: with sound in frames 100 to 131 the
    // end is 132, and 132 - 32 gives the start, 100.
    for (int64_t frame = 1; frame < std::ssize(samples); ++frame)
        if (samples[frame] == 0 && samples[frame - 1] != 0)
            pulses.push_back({frame - kPulseFrames, static_cast<int>(std::lround(samples[frame - 1] * 100))});
    return pulses;
}

} // namespace marrowfen::test
