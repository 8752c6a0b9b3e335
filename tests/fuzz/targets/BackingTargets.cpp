// Drum sessions and loop files, which musicians get from others. Both are loaded and played.

#include "backing/DMultiRexBay.h"
#include "backing/drums/DrumRig.h"
#include "foundation/DException.h"
#include "fuzz/targets/FuzzTarget.h"
#include "support/TestEnvironment.h"
#include "support/backing/WaveBytes.h"

namespace marrowfen::fuzz {

using namespace test;

namespace {

constexpr int kBlockFrames = 2048;
constexpr size_t kFramesPlayed = 24 * kBlockFrames;
/// So that those frames take in a whole bar, and its fill.
constexpr int64_t kTempo = 240000;

/// Whether anything was heard.
bool PlayOneBar(EngineRig& rig)
{
    rig.Transport().SetTempo(kTempo);
    rig.Transport().SetLength(1);
    rig.RunBlocks();
    rig.Transport().Play();
    const StereoSignal heard = rig.Render(kFramesPlayed);
    RequireFinite(heard.left);
    RequireFinite(heard.right);
    return heard.Peak() > 0;
}

bool RunLoopFile(std::string_view input)
{
    const ScratchFolder folder;
    EngineRig rig(kBlockFrames);
    auto& bay = rig.Add<DMultiRexBay>(1, "fourrex");
    bay.Watch(&bay, &rig.Transport());
    rig.ConnectOutput("fourrex", "left", "right");
    bay.SetPower(true);
    try {
        bay.OpenRex(0, folder.Write("loop.wav", input));
    } catch (const DException&) {
        return false;
    }
    return PlayOneBar(rig);
}

Inputs LoopFileSeeds()
{
    const std::string data = DataChunk(std::vector<int16_t>(128, 16000));
    const std::string floatFormat =
        Chunk("fmt ", Bytes(uint16_t{3}, uint16_t{1}, 48000, 4 * 48000, uint16_t{4}, uint16_t{32}));
    const std::string playList = Chunk("plst", Bytes(2, /*first*/ 1, 40, 1, /*second*/ 2, 20, 1));
    return {WaveFile(FormatChunk(1) + AcidChunk(4) + CueChunk({{0}, {64}}) + data),
            WaveFile(FormatChunk(2) + AcidChunk(1) + CueChunk({{0, 0}, {32, 11025}}) + playList + data),
            WaveFile(floatFormat + AcidChunk(2) + data), WaveFile(FormatChunk(2) + data)};
}

constexpr char kSession[] = "Fuzzed";
constexpr char kPart[] = "Groove";
constexpr char kPartSettings[] = R"("filesuffix":".rx2"
"DrumSection0.length":15360
"DrumSection0.gain":0.9
"DrumSection0.pan":0.1
"DrumSection0.wetgain":0.5
"DrumSection2.length":3840
"REVERB.Reverb.size":1.5
)";

void WriteSession(const std::string& folder)
{
    WritePulseParts(folder, {{kPart, {{10, 50}, {20, 90, "both"}, {30, 50, "fill"}}, kPartSettings}});
}

std::string SessionFile()
{
    return PulseSessionFolder() + kSession + ".mrd";
}

/// The input is a whole session. A zip's checksums would keep nearly every change away from the part's reader, so what
/// is no zip is packed as the part of a sound session.
bool RunDrumSession(std::string_view input)
{
    if (input.starts_with("PK")) {
        // A new file, as after an installation: the archive cache tells files apart by their identity.
        std::remove(SessionFile().c_str());
        WriteFile(SessionFile(), input);
    } else {
        const ScratchFolder folder;
        WriteSession(folder.Path());
        folder.Write(std::string(kPart) + ".pdp", input);
        InstallSession(kSession, folder.Path().substr(0, folder.Path().size() - 1));
    }

    DrumRig rig(kBlockFrames);
    DDrummerBay& bay = rig.AddDrumMachine();
    bay.GetDrummer()->SeedFills(1);
    DrumRig::Set(bay, "drummer.Variation", 100);
    bay.SelectDrummer(kSession, kPart, 50);
    rig.FinishLoading();
    return PlayOneBar(rig);
}

std::string PartText()
{
    const ScratchFolder folder;
    WriteSession(folder.Path());
    return ReadFile(folder.Path() + kPart + ".pdp");
}

Inputs DrumSessionSeeds()
{
    const std::string folder = MakeScratchFolder();
    WriteSession(folder);
    InstallSession(kSession, folder);
    return {PartText(), ReadFile(SessionFile())};
}

} // namespace

const FuzzTarget kLoopFile{"loop_file", RunLoopFile, LoopFileSeeds};
const FuzzTarget kDrumSession{"drum_session", RunDrumSession, DrumSessionSeeds, PartText};

} // namespace marrowfen::fuzz
