// What it costs to bring a song of twenty riffs, of four layers each, into a running engine.

#include "Bench.h"

#include "support/PrivateHome.h"
#include "support/foundation/WaitUntil.h"
#include "support/riffs/RiffRig.h"

#include <sys/resource.h>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr int kRiffs = 20;
constexpr int kLayers = 4;

/// Layers with the effects that most takes get.
void RecordModel(RiffRig& rig, DRiffBay& model)
{
    for (const char* effect : {"Eq", "Compressor", "Reverb"})
        rig.Monitor().FindNode<DControlStringNode>(std::string(effect) + ".bypass")->SetValue(kSwitchOn);
    model.GetTransport()->SetLength(8);
    // One noise take fills a whole loop, with the layer number passed on so that the four calls
    // differ in an argument.
    for (unsigned layer = 1; layer <= kLayers; ++layer)
        rig.RecordLayer(model, StereoSignal::Noise(model.GetTransport()->LengthInSamples(), 0.1f, layer));
}

} // namespace

int main()
{
    const PrivateHome home;
    RiffRig rig(256);
    DRiffBay& model = rig.AddRiff("riff0");
    RecordModel(rig, model);
    // Runs before the clock starts, so that file work left over from recording the model is not
    // counted as opening.
    rig.FileLoop().Run();

    // Declared outside the timed part, so that the riffs outlive it and taking them down again is
    // not measured.
    std::vector<std::unique_ptr<DRiffBay>> riffs;
    const double seconds = bench::SecondsFor([&] {
        for (int number = 1; number <= kRiffs; ++number) {
            DRiffBay& riff = *riffs.emplace_back(rig.MakeRiff("riff" + std::to_string(number)));
            rig.Engine().AddBay(riff);
            // The values come from the model but are asked for under the new riff's path, so no
            // song file is read here.
            rig.App().SendMessage(&riff, RiffRig::SavedValues(model, riff.Path()));
            rig.Settle();
        }
        rig.RunBlocks();
        if (!WaitForQueue(rig.FileLoop()))
            std::abort();
    });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    bench::Report("song_open_seconds", seconds);
    // Linux gives the peak in kilobytes, so 204,800 is reported as 200. It covers the whole
    // process, the recording of the model included.
    bench::Report("song_peak_megabytes", static_cast<double>(usage.ru_maxrss) / 1024);
}
