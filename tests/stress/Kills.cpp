#include "stress/Session.h"

#include "support/TestEnvironment.h"
#include "support/windowing/TestDisplay.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

namespace marrowfen::test {

namespace {

void StartRecording(Studio& studio, const Session&)
{
    studio.Interface().Play(StereoSignal::Noise(10'007, 0.25f, 3), 0, /*looped=*/true);
    studio.Switch("riffrecorder.SingleShotRecord", false);
    studio.Click("riffrecorder.Record");
}

void StartSaving(Studio& studio, const Session&)
{
    studio.Click("songview.save");
}

/// The song file is replaced within a few milliseconds, which a delay counted from the click would seldom hit.
void StartPacking(Studio& studio, const Session& session)
{
    StartSaving(studio, session);
    studio.WaitFor("the new song file", [&] {
        const std::filesystem::directory_iterator entries(std::filesystem::path(session.song).parent_path());
        return std::distance(begin(entries), end(entries)) > 1 || !session.SongIsUnchanged();
    });
}

void StartMixing(Studio& studio, const Session&)
{
    StartMixDown(studio, MakeScratchFolder() + "/Mix.wav");
}

/// The hidden files that stand in for files being written.
int CountPartialFiles(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.path().filename().string().starts_with(".fretgrove-");
    return count;
}

/// Like the song file, a riff file is written within milliseconds, so the kill waits for it to be begun.
void StartExporting(Studio& studio, const Session&)
{
    constexpr int kExportEntry = 2;
    const std::string folder = MakeScratchFolder();
    const std::string riff = folder + "/Riff.fgr";
    studio.User().Click(studio.OnScreen(Brick(0, 0).Center()), MouseButton::Right);
    studio.WaitFor("the riff's menu", [&] { return studio.User().OpenMenuCount() > 0; });
    for (int step = 0; step <= kExportEntry; ++step)
        studio.User().Key("Down");
    studio.User().Key("Return");
    studio.AnswerDialog("Export Riffs");
    studio.ChooseFile("Save a Riff", riff);
    studio.WaitFor("the riff file", [&] { return CountPartialFiles(folder) > 0 || std::filesystem::exists(riff); });
}

struct Activity {
    const char* name;
    void (*start)(Studio&, const Session&);
    /// About as long as it lasts.
    int milliseconds;
};

constexpr Activity kActivities[] = {{"recording", StartRecording, 2500},
                                    {"saving", StartSaving, 150},
                                    {"packing", StartPacking, 10},
                                    {"mixing", StartMixing, 100},
                                    {"exporting", StartExporting, 10}};

std::string Recover(Studio& studio)
{
    const std::string recovered = MakeScratchFolder() + "/Recovered.fgs";
    studio.Start();
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    studio.SaveAs(recovered);
    return recovered;
}

} // namespace

void KillAtRandom(unsigned seed)
{
    const Activity& activity = kActivities[seed % std::size(kActivities)];
    std::mt19937 random(seed);
    const std::chrono::microseconds delay(std::uniform_int_distribution(0, 1000 * activity.milliseconds)(random));

    Studio studio;
    const Session session(studio, MakeScratchFolder());
    activity.start(studio, session);
    std::this_thread::sleep_for(delay);
    studio.Kill();

    const bool isOld = session.SongIsUnchanged();
    std::printf("kills_while_%s 1\n", activity.name);
    std::printf("songs_found_replaced %d\n", !isOld);
    std::printf("songs_damaged %d\n", !isOld && session.CountMissingFrom(session.song) > 0);
    std::printf("takes_lost %d\n", session.CountMissingFrom(Recover(studio)));
    // Counted once the program has gone, which might be writing one of its own just then.
    studio.Quit();
    std::printf("litter_files %d\n", CountPartialFiles(HomeFolder()));
}

} // namespace marrowfen::test
