#include "stress/Session.h"

#include "e2e/fixture/SongContents.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/windowing/TestDisplay.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace marrowfen::test {

namespace {

/// Two seconds a pass.
constexpr int kPassTempo = 240;
constexpr int kPassBars = 2;
constexpr size_t kSecondBytes = 44'100 * 4;
constexpr size_t kPassBytes = 2 * kSecondBytes;
constexpr char kLaunchDone[] = "APPLICATION LAUNCHING DONE";

/// A riff of its own, since a loop as short as the session's is recorded in one take.
void StartRecording(Studio& studio, const Session&)
{
    studio.NewRiff();
    studio.EnterNumber("riffrecorder.Tempo", kPassTempo);
    studio.EnterNumber("riffrecorder.Length", kPassBars);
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

/// The recording runs several passes, without a stop.
constexpr Activity kActivities[] = {{"recording", StartRecording, 9000},
                                    {"saving", StartSaving, 150},
                                    {"packing", StartPacking, 10},
                                    {"mixing", StartMixing, 100},
                                    {"exporting", StartExporting, 10}};

std::string Recover(Studio& studio)
{
    const std::string recovered = MakeScratchFolder() + "/Recovered.fgs";
    studio.Start();
    const std::string question = studio.WaitForDialog("Fretgrove").id;
    studio.AnswerDialog("Fretgrove");
    // A take that the kill cut short is set aside, and that is told.
    const auto isNotice = [&] {
        const std::optional<ScreenWindow> notice = studio.ActiveDialog("Fretgrove");
        return notice && notice->id != question;
    };
    studio.WaitFor("the launch, or a notice",
                   [&] { return studio.Process().CountInLog(kLaunchDone) > 0 || isNotice(); });
    if (studio.Process().CountInLog(kLaunchDone) == 0)
        studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    studio.SaveAs(recovered);
    return recovered;
}

/// What a kill cut short, of at least a second: too long to throw away.
Takes PartialTakesOnDisk()
{
    std::vector<std::string> files;
    ListFilesRecursive(Studio::WorkFolder() + "*.psi", files);
    Takes takes;
    for (const std::string& file : files)
        if (const auto bytes = static_cast<size_t>(GetFileSize(file)); bytes > kSecondBytes && bytes < kPassBytes)
            takes.insert(ReadFile(file));
    return takes;
}

/// How many of the takes no song of the songs folder holds, whatever its layers say.
int CountNotSetAside(const Takes& takes)
{
    Takes missing = takes;
    std::vector<std::string> songs;
    DPath::Glob(GetSongsFolder() + "Unrecovered *.fgs", songs);
    for (const std::string& song : songs)
        for (const auto& [name, bytes] : TakesOf(song))
            missing.erase(bytes);
    return static_cast<int>(missing.size());
}
/// How many of the takes are not layers of a song that was set aside, once the program has opened that song and saved
/// it again, as a musician who looks for them would.
int CountUnreachable(Studio& studio, const Takes& takes)
{
    Takes unreached = takes;
    std::vector<std::string> songs;
    DPath::Glob(GetSongsFolder() + "Unrecovered *.fgs", songs);
    for (const std::string& song : songs) {
        Takes kept;
        for (const auto& [name, bytes] : TakesOf(song))
            if (takes.contains(bytes))
                kept.insert(bytes);
        if (kept.empty())
            continue;
        studio.Open(song);
        const std::string saved = MakeScratchFolder() + "/Found.fgs";
        studio.SaveAs(saved);
        for (const std::string& take : kept)
            if (CountMissing({take}, saved) == 0)
                unreached.erase(take);
    }
    return static_cast<int>(unreached.size());
}

/// The passes that became whole takes on the disk, by the time each was first seen there.
using Passes = std::map<std::string, std::chrono::steady_clock::time_point>;

/// Looks at the work folder until the moment has come.
Passes WatchPasses(std::chrono::steady_clock::time_point until)
{
    constexpr std::chrono::milliseconds kLookEvery{20};
    Passes passes;
    do {
        for (const std::string& take : WholeTakesOnDisk(kPassBytes))
            passes.try_emplace(take, std::chrono::steady_clock::now());
        std::this_thread::sleep_for(kLookEvery);
    } while (std::chrono::steady_clock::now() < until);
    return passes;
}

/// A pass is promised to be safe a while after it has ended; the one under way at the kill is not.
Takes PromisedPasses(const Passes& passes, std::chrono::steady_clock::time_point kill)
{
    Takes promised;
    for (const auto& [take, seen] : passes)
        if (seen + kGrace <= kill)
            promised.insert(take);
    return promised;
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
    const auto kill = std::chrono::steady_clock::now() + delay;
    const Takes passes = activity.start == StartRecording ? PromisedPasses(WatchPasses(kill), kill) : Takes();
    std::this_thread::sleep_until(kill);
    studio.Kill();
    const Takes partials = PartialTakesOnDisk();

    const bool isOld = session.SongIsUnchanged();
    std::printf("kills_while_%s 1\n", activity.name);
    std::printf("songs_found_replaced %d\n", !isOld);
    std::printf("songs_damaged %d\n", !isOld && session.CountMissingFrom(session.song) > 0);
    const std::string recovered = Recover(studio);
    std::printf("takes_lost %d\n", session.CountMissingFrom(recovered));
    std::printf("passes_completed %d\n", static_cast<int>(passes.size()));
    std::printf("passes_lost %d\n", passes.empty() ? 0 : CountMissing(passes, recovered));
    std::printf("partial_passes %d\n", static_cast<int>(partials.size()));
    std::printf("partial_passes_lost %d\n", CountNotSetAside(partials));
    std::printf("set_aside_passes_unreachable %d\n", CountUnreachable(studio, partials));
    // Counted once the program has gone, which might be writing one of its own just then.
    studio.Quit();
    std::printf("litter_files %d\n", CountPartialFiles(HomeFolder()));
}

} // namespace marrowfen::test
