// What a musician waits for, measured on the real program from outside: launching, opening a large song, quitting.

#include "Bench.h"
#include "ProgramFigures.h"

#include "e2e/fixture/Studio.h"
#include "foundation/StringUtilities.h"
#include "support/PrivateHome.h"

#include <unistd.h>

#include <thread>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr int kLayers = 4;
constexpr int kBars = 2;
/// Opening a song moves with the machine's load more than the other figures, and the ratio of two openings doubly so.
constexpr int kOpenings = 3;

void Shell(const std::string& command)
{
    if (const CommandResult result = RunCommand(command); result.status != 0)
        throw std::runtime_error(result.output);
}

/// Records one riff, and gives the folder in which its song lies unpacked.
std::string RecordModelSong(Studio& studio)
{
    const std::string folder = MakeScratchFolder();
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", kBars);
    for (unsigned layer = 1; layer <= kLayers; ++layer)
        studio.RecordLayer(StereoSignal::Noise(10'007, 0.1f, layer));
    studio.SaveAs(folder + "/Model.fgs");
    studio.Quit();
    Shell(Format("cd %s && unzip -q Model.fgs && rm Model.fgs", folder));
    return folder;
}

/// The model's riff that many times, each with layer files of its own.
std::string MakeSong(const std::string& model, int riffs)
{
    const std::string folder = MakeScratchFolder();
    Shell(Format("cp -r %s/. %s", model, folder));
    const std::string values = ReadFile(model + "/riffs/riff1/riff1.rif");
    for (int number = 2; number <= riffs; ++number) {
        const std::string name = Format("riff%d", number);
        WriteFile(Format("%s/riffs/%s/%s.rif", folder, name, name), ReplaceAll(values, "riff1", name));
        Shell(Format("cp %s/riffs/riff1/*.psi %s/riffs/%s", model, folder, name));
    }
    Shell(Format("cd %s && zip -q -0 -D -r Song.fgs song.sng riffs", folder));
    return folder + "/Song.fgs";
}

/// The median of the first opening, already done, and of more, each on a fresh launch.
double MedianSecondsToOpen(Studio& studio, const std::string& song, std::vector<double> seconds = {})
{
    while (seconds.size() < kOpenings) {
        studio.Launch();
        seconds.push_back(bench::SecondsToOpen(studio, song));
        studio.Quit();
    }
    return bench::Percentile(seconds, 0.5);
}

double SecondsToQuit(Studio& studio)
{
    return bench::SecondsFor([&] {
        studio.User().Key("ctrl+q");
        studio.WaitForExit();
    });
}

} // namespace

int main()
{
    const PrivateHome home;
    Studio studio;
    const std::string model = RecordModelSong(studio);

    bench::Report("launch_seconds", bench::SecondsFor([&] {
                      studio.Start();
                      studio.WaitForLaunch();
                  }));
    studio.WaitUntilReady();
    const std::string twentyRiffs = MakeSong(model, 20);
    const double firstOpening = bench::SecondsToOpen(studio, twentyRiffs);
    bench::Report("idle_cpu", bench::IdleCores(studio.Process()));
    bench::Report("resident_mb_20_riffs", studio.Process().ResidentMegabytes());
    bench::Report("quit_seconds", SecondsToQuit(studio));

    const double openTwenty = MedianSecondsToOpen(studio, twentyRiffs, {firstOpening});
    bench::Report("open_20_riffs_seconds", openTwenty);
    bench::Report("open_40_over_20_riffs", MedianSecondsToOpen(studio, MakeSong(model, 40)) / openTwenty);
}
