// What the effects cost: each one for a stereo frame, a full riff of them against real time, and a song's idle ones to
// build and to keep.

#include "Bench.h"
#include "effects/DReverbBay.h"
#include "support/effects/EffectRig.h"

#include <malloc.h>

using namespace marrowfen;
using namespace marrowfen::bench;
using namespace marrowfen::test;

namespace {

constexpr int kBlockFrames = 128;
const std::atomic<int> kRequestedFrames = kBlockFrames;
constexpr int kRuns = 1500;
constexpr int kLayers = 24;
constexpr int kRiffs = 20;

double SecondsPerBlock(EngineRig& rig)
{
    rig.SetInput(StereoSignal::Noise(44100, 0.2f), true);
    rig.Transport().Play();
    rig.RunBlocks(kRuns / 10);
    return MedianSecondsFor(kRuns, [&] { rig.RunBlocks(); });
}

void ReportCost(const std::string& label, std::string_view kind, const EffectSettings& settings)
{
    EffectRig rig(kind, settings, kBlockFrames);
    const double running = SecondsPerBlock(rig);
    rig.Effect().SetBypass(true);
    Report("effects." + label + ".ns_per_stereo_frame", (running - SecondsPerBlock(rig)) * 1e9 / kBlockFrames);
}

std::vector<std::unique_ptr<DEffectBay>> MakeStrips(int count)
{
    std::vector<std::unique_ptr<DEffectBay>> effects;
    for (int strip = 0; strip < count; ++strip)
        for (size_t index = 0; index < kEffectsOfALayer; ++index)
            effects.push_back(EffectKinds()[index].make(EffectKinds()[index].name + std::to_string(strip)));
    return effects;
}

void ReportFullRiff()
{
    EngineRig rig(kBlockFrames);
    const auto effects = MakeStrips(kLayers);
    for (size_t index = 0; index < effects.size(); ++index) {
        DEffectBay& effect = *effects[index];
        const size_t place = index % kEffectsOfALayer;
        rig.Engine().AddBay(effect);
        effect.SetTransport(&rig.Transport());
        ApplySettings(effect, EffectKinds()[place].busy);
        effect.SetBypass(false);
        ConnectStereo(place == 0 ? static_cast<DBay&>(rig.Input()) : *effects[index - 1], effect);
        // In place of a mixer, which would ask every strip for its block.
        if (place == kEffectsOfALayer - 1)
            static_cast<DAudioPort*>(effect.Exports().front())->Request(DBlockFrames(kRequestedFrames));
    }
    rig.Settle();
    Report("effects.24_layers.percent_of_real_time", 100.0 * SecondsPerBlock(rig) * kEngineSampleRate / kBlockFrames);
}

/// As many reverbs as ring at once in a song that changes riff every bar: the playing riff's and the last one's. Each
/// has a ring of its own to read, as in the program, so that few of them find their lines in the cache.
void ReportRingingReverbs()
{
    constexpr int kReverbs = 2 * kLayers;
    EngineRig rig(kBlockFrames);
    std::vector<std::unique_ptr<DEffectBay>> reverbs;
    for (int index = 0; index < kReverbs; ++index) {
        DEffectBay& reverb = *reverbs.emplace_back(std::make_unique<DReverbBay>("Reverb" + std::to_string(index)));
        rig.Engine().AddBay(reverb);
        reverb.SetTransport(&rig.Transport());
        reverb.SetBypass(false);
        ConnectStereo(rig.Input(), reverb);
        static_cast<DAudioPort*>(reverb.Exports().front())->Request(DBlockFrames(kRequestedFrames));
    }
    rig.Settle();
    Report("effects.ringing_reverbs.us_per_block", 1e6 * SecondsPerBlock(rig));
}

void ReportIdleSong()
{
    const size_t before = mallinfo2().uordblks;
    std::vector<std::unique_ptr<DEffectBay>> effects;
    Report("effects.idle_song.build_ms", 1e3 * SecondsFor([&] { effects = MakeStrips(kRiffs * kLayers); }));
    Report("effects.idle_song.megabytes", static_cast<double>(mallinfo2().uordblks - before) / 1e6);
    Report("effects.idle_song.destroy_ms", 1e3 * SecondsFor([&] { effects.clear(); }));
}

} // namespace

int main()
{
    for (const EffectKind& kind : EffectKinds())
        ReportCost(kind.name, kind.name, kind.busy);
    ReportCost("Flanger", "Modulator", {{"effect", "Flanger"}});
    ReportFullRiff();
    ReportRingingReverbs();
    ReportIdleSong();
}
