#include "stress/Session.h"

#include "support/TestEnvironment.h"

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

struct Activity {
    const char* name;
    void (*start)(Studio&, const Session&);
    /// About as long as it lasts.
    int milliseconds;
};

constexpr Activity kActivities[] = {{"recording", StartRecording, 2500},
                                    {"saving", StartSaving, 150},
                                    {"packing", StartPacking, 10},
                                    {"mixing", StartMixing, 100}};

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
}

} // namespace marrowfen::test
