// What a long song costs the real program, measured from outside: its memory, its opening against unpacking the same
// file, its quitting, and what the program burns while nothing plays. Each riff holds 24 one-bar layers with every
// effect on, each figure the median of three launches.

#include "Bench.h"
#include "ProgramFigures.h"

#include "e2e/fixture/GeneratedSong.h"
#include "e2e/fixture/Studio.h"
#include "foundation/StringUtilities.h"
#include "support/PrivateHome.h"
#include "support/TestEnvironment.h"

#include <unistd.h>

#include <map>
#include <thread>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr int kLayers = 24;
constexpr int kRuns = 3;
/// For the engine and the window to come to rest after an opening.
constexpr std::chrono::seconds kSettleTime{2};
constexpr DPoint kDontSaveButton{50, -26};

/// From the last gesture that the quit needs: for a song marked changed, the answer that drops the changes.
double SecondsToQuit(Studio& studio, bool modified)
{
    studio.User().Key("ctrl+q");
    if (!modified)
        return bench::SecondsFor([&] { studio.WaitForExit(); });
    const ScreenWindow dialog = studio.WaitForDialog("Save Changes?");
    return bench::SecondsFor([&] {
        studio.User().Click(DPoint{dialog.bounds.x, dialog.bounds.Bottom()} + kDontSaveButton);
        studio.WaitForExit();
    });
}

struct Launch {
    double openSeconds = 0;
    double residentMegabytes = 0;
    double idleCores = 0;
    double quitSeconds = 0;
    bool modified = false;
};

Launch OpenAndQuit(Studio& studio, const std::string& song, bool measureIdle)
{
    Launch launch;
    studio.Launch();
    launch.openSeconds = bench::SecondsToOpen(studio, song);
    std::this_thread::sleep_for(kSettleTime);
    launch.modified = studio.SongTitle().ends_with("*");
    launch.residentMegabytes = studio.Process().ResidentMegabytes();
    if (measureIdle)
        launch.idleCores = bench::IdleCores(studio.Process());
    launch.quitSeconds = SecondsToQuit(studio, launch.modified);
    return launch;
}

double SecondsToUnzip(const std::string& song)
{
    const std::string folder = MakeScratchFolder();
    const double seconds = bench::SecondsFor([&] {
        if (RunCommand(Format("unzip -q -o '%s' -d '%s'", song, folder)).status != 0)
            throw std::runtime_error("unzip failed on " + song);
    });
    (void)RunCommand(Format("rm -rf '%s'", folder));
    return seconds;
}

template <typename Field>
double Median(const std::vector<Launch>& launches, Field field)
{
    std::vector<double> values;
    for (const Launch& launch : launches)
        values.push_back(launch.*field);
    return bench::Percentile(values, 0.5);
}

} // namespace

int main()
{
    const PrivateHome home;
    Studio studio;
    const std::string model = RecordModelSong(studio);

    std::map<int, std::string> songs;
    for (const int riffs : {10, 40, 80})
        songs[riffs] = MakeFullSong(model, {.riffs = riffs, .layers = kLayers});
    std::map<int, std::vector<Launch>> launches;
    std::vector<double> unzipSeconds;
    for (int run = 0; run < kRuns; ++run) {
        for (const auto& [riffs, song] : songs)
            launches[riffs].push_back(OpenAndQuit(studio, song, riffs == 10));
        unzipSeconds.push_back(SecondsToUnzip(songs[80]));
    }

    const double resident10 = Median(launches[10], &Launch::residentMegabytes);
    const double resident40 = Median(launches[40], &Launch::residentMegabytes);
    bench::Report("resident_mb_10x24", resident10);
    bench::Report("resident_mb_40x24", resident40);
    bench::Report("resident_mb_per_riff_24_layers", (resident40 - resident10) / 30);
    const double open40 = Median(launches[40], &Launch::openSeconds);
    const double open80 = Median(launches[80], &Launch::openSeconds);
    bench::Report("open_seconds_80x24", open80);
    bench::Report("unzip_seconds_80x24", bench::Percentile(unzipSeconds, 0.5));
    bench::Report("open_vs_unzip_80x24", open80 / bench::Percentile(unzipSeconds, 0.5));
    bench::Report("open_growth_40_to_80", open80 / open40);
    bench::Report("quit_seconds_80x24", Median(launches[80], &Launch::quitSeconds));
    int modified = 0;
    for (const auto& [riffs, each] : launches)
        for (const Launch& launch : each)
            modified += launch.modified;
    bench::Report("modified_after_open", modified);
    bench::Report("idle_cpu_cores", Median(launches[10], &Launch::idleCores));
}
