// What a full riff costs: block by block as it plays, and mixed down next to SoX doing the same work.

#include "Bench.h"

#include "audiofiles/DWaveFile.h"
#include "backing/drums/DDrummerBay.h"
#include "engine/EngineMessages.h"
#include "foundation/files/DFileStream.h"
#include "support/PrivateHome.h"
#include "support/backing/DrumSessions.h"
#include "support/effects/EffectRig.h"
#include "support/foundation/AllocationCounter.h"
#include "support/foundation/WaitUntil.h"
#include "support/riffs/RiffRig.h"

#include <sys/resource.h>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

void Require(bool condition, const std::string& problem)
{
    if (!condition)
        throw DException(problem);
}

DRiffBay& AddFullRiff(RiffRig& rig, int bars)
{
    // SoxCommand reads the files of these layers as raw 16-bit samples, so the format chosen here
    // has to agree with its "-t s16".
    rig.SetUseFloat(false);
    DRiffBay& riff = rig.AddRiff();
    riff.GetTransport()->SetLength(bars);
    // The length must be set before this, since each signal is made as long as the riff. The
    // layer's number goes into its noise, so that the layers differ.
    for (unsigned layer = 1; layer <= kLayersPerRiff; ++layer)
        rig.RecordLayer(riff, StereoSignal::Noise(riff.GetTransport()->LengthInSamples(), 0.04f, layer));
    return riff;
}

// Every layer must have an effect of that name, because the result of the search is used
// unchecked. The settings go in while the bypass is still as it was.
void SwitchOnEverywhere(DRiffBay& riff, const char* effectName, const EffectSettings& settings = {})
{
    for (int number = 0; number < kLayersPerRiff; ++number) {
        auto& effect = *riff.GetLayer(number)->FindNode<DEffectBay>(effectName);
        ApplySettings(effect, settings);
        effect.SetBypass(false);
    }
}

void MeasurePlayback()
{
    constexpr int kBlockFrames = 128;
    constexpr int kWarmUpBlocks = 1500;
    constexpr int kBlocks = 4000;

    RiffRig rig(kBlockFrames);
    DRiffBay& riff = AddFullRiff(rig, 2);
    for (size_t kind = 0; kind < kEffectsOfALayer; ++kind)
        SwitchOnEverywhere(riff, EffectKinds()[kind].name, EffectKinds()[kind].busy);
    InstallPulseSession("Kit", {{"Groove", {{10}, {20, 50, "fill"}}}});
    riff.GetDrummerBay()->SelectDrummer("Kit", "Groove", 50);
    riff.GetDrummerBay()->GetDrummer()->SetPower(true);
    rig.Settle();

    // The disk and the main loop get their turns between the blocks, as if a device set the pace.
    rig.FileLoop().Run();
    rig.SetPumpsApp(false);
    riff.GetTransport()->Play();
    std::vector<double> loads;
    size_t allocations = 0;
    // Blocks -1500 to -1 are played but not counted, so that the start of playback does not colour
    // the figures; blocks 0 to 3999 are.
    for (int block = -kWarmUpBlocks; block < kBlocks; ++block) {
        const AllocationCounter counter;
        const double seconds = bench::SecondsFor([&] { rig.RunBlocks(); });
        if (block >= 0) {
            // The counter is new for each block and is read before the main loop is pumped, which
            // keeps the allocations of that pumping out of the sum.
            allocations += counter.GetCount();
            // The load is the share of a block's own duration spent on computing it. At 44,100 Hz,
            // 128 frames last 2.9 ms, so 0.29 ms of work gives 0.1, and above 1 the sound could
            // not keep up.
            loads.push_back(seconds * kEngineSampleRate / kBlockFrames);
        }
        rig.PumpApp();
        // The next block starts only once the disk's queue is empty. This wait lies outside the
        // timed part, so a slow disk does not raise the load.
        Require(WaitUntil([&] { return rig.FileLoop().QueuedMessageCount() == 0; }), "The disk has stalled.");
    }
    bench::Report("block_load_median", bench::Percentile(loads, 0.5));
    bench::Report("block_load_p99", bench::Percentile(loads, 0.99));
    bench::Report("playback_allocations_per_block", static_cast<double>(allocations) / kBlocks);
}

// User and system time are added up: 1.6 s and 0.7 s give 2.3. With RUSAGE_CHILDREN, a process
// counts only after it has ended and been waited for, so the work must not return earlier.
template <class Work>
double CpuSecondsFor(int who, Work&& work)
{
    const auto used = [who] {
        rusage usage{};
        getrusage(who, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = used();
    work();
    return used() - before;
}

// Each layer runs through a SoX of its own, whose output the outer one mixes. The layer files are
// read as raw samples, hence the rate, width and channels spelled out before each path.
std::string SoxCommand(DRiffBay& riff, const std::string& output)
{
    std::string command = "sox -m";
    for (int number = 0; number < kLayersPerRiff; ++number)
        command += " '|sox -t s16 -r 44100 -c 2 " + riff.GetLayer(number)->GetFilePath() +
                   " -p equalizer 110 1q 3 equalizer 700 1q 6 compand 0.01,0.1 -60,-60,-20,-20,0,-15 reverb'";
    return command + " -b 16 " + output;
}

void MeasureMixdown()
{
    constexpr int kBarsInAMinute = 30;

    RiffRig rig;
    DRiffBay& riff = AddFullRiff(rig, kBarsInAMinute);
    // Two bands, as SoX is given.
    SwitchOnEverywhere(riff, "Eq", {{"LowShelfFreq", "110"}, {"PeakFreq", "700"}, {"PeakGain", "6"}});
    SwitchOnEverywhere(riff, "Compressor");
    SwitchOnEverywhere(riff, "Reverb");
    rig.Settle();

    const int64_t frames = riff.GetTransport()->LengthInSamples();
    // In the application it is the switcher that ends the song.
    rig.Add<FunctionBay>("end", [&] {
        if (rig.MixdownDriver().GetFramesWritten() >= frames)
            riff.GetTransport()->Stop();
    });
    const auto stream = DFileStream::Create(rig.WorkFolder() + "ours.wav", StreamMode::Write);
    DWaveFile mix(stream.get(), kEngineSampleRate, 2, 2);
    // RUSAGE_SELF covers all threads of this process, so work done off the calling thread counts
    // too. Closing the file is part of the cost.
    const double ours = CpuSecondsFor(RUSAGE_SELF, [&] {
        rig.StartMixdown(*riff.GetTransport(), mix, frames);
        Require(rig.FinishMixdown() == kMsgMixdownFinished, "The mix-down did not finish.");
        mix.Close();
    });
    // Two channels of two bytes make four bytes a frame: 2,646,000 frames, a minute at 44,100 Hz,
    // need at least 10,584,000 bytes. The header comes on top, so the length is not compared for
    // equality.
    Require(stream->GetLength() >= frames * 4, "The mix-down is short.");

    const double theirs = CpuSecondsFor(RUSAGE_CHILDREN, [&] {
        const CommandResult result = RunCommand(SoxCommand(riff, rig.WorkFolder() + "theirs.wav"));
        Require(result.status == 0, result.output);
    });
    bench::Report("mixdown_cpu_seconds", ours);
    // Below 1, the mix-down took less processor time than SoX.
    bench::Report("mixdown_cpu_vs_sox", ours / theirs);
}

} // namespace

int main()
{
    const PrivateHome home;
    MeasurePlayback();
    MeasureMixdown();
}
