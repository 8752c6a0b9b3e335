#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

constexpr double kBar = 88'200;
/// A round trip as long as a wireless headset's. The program hears the end of what was played this long after the
/// musician, so a take that is cut short by it shows plainly, whatever the moment at which a click is handled.
constexpr int kConverterFrames = 8820;

/// Plays noise into a take of the current riff for about so many bars, from when Record lights up.
void PlayIntoATake(Studio& studio, double bars)
{
    JackProbe& musician = studio.Interface();
    musician.Play(StereoSignal::Noise(static_cast<size_t>(kBar), 0.2f, 3), 0, /*looped=*/true);
    studio.Click("riffrecorder.Record");
    studio.WaitUntilLit("riffrecorder.Record");
    musician.ClearRecording();
    ASSERT_TRUE(musician.WaitForFrames(static_cast<size_t>(bars * kBar)));
}

/// Records for about so many bars, and stops.
void RecordFor(Studio& studio, double bars)
{
    PlayIntoATake(studio, bars);
    studio.Switch("riffrecorder.Stop", true);
    studio.Interface().Play({});
    studio.WaitUntilReady();
}

/// Records for a bar and a bit into a riff of four, and presses Stop with the keys right behind it, as a musician who
/// stops and saves or quits in one go: well within the round trip that the take still waits for.
void RecordAndStopWithKeys(Studio& studio, const std::string& keys)
{
    PlayIntoATake(studio, 1.05);
    studio.Click("riffrecorder.Stop");
    studio.User().Key(keys);
}

/// By a click on their panel's title, above its buttons.
void ChooseTheSongLayers(Studio& studio)
{
    const DRect mute = FindControl("songlayers.Mute").bounds;
    studio.Click(DPoint{mute.x, mute.y - 20});
    studio.WaitUntilReady();
}

size_t TakesIn(const std::map<std::string, std::string>& takes, const std::string& riff)
{
    return static_cast<size_t>(
        std::ranges::count_if(takes, [&](const auto& take) { return take.first.starts_with("riffs/" + riff + "/"); }));
}

TEST(Takes, AStopKeepsWhatWasPlayedForABarAndTheSongHoldsNothingOfLess)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 4);
    RecordFor(studio, 1.05);
    ChooseTheSongLayers(studio);
    RecordFor(studio, 0.5);
    RecordFor(studio, 1.05);
    const std::string song = MakeScratchFolder() + "/Takes.fgs";
    studio.SaveAs(song);
    studio.Quit();

    const auto takes = TakesOf(song);
    EXPECT_EQ(TakesIn(takes, "riff1"), 1u);
    EXPECT_EQ(TakesIn(takes, "TAPERIFF"), 1u);
    for (const char* riff : {"riff1", "TAPERIFF"}) {
        const std::string layer = RiffValue(song, riff, "recorder.layer0.fullpath");
        EXPECT_TRUE(takes.contains(layer)) << riff << ": " << layer;
    }
}

/// Whether the song file holds a whole bar or more of riff1's first layer. It is read as another program would, and
/// may be half written.
bool HoldsTheTake(const std::string& song)
{
    try {
        const auto takes = TakesOf(song);
        const auto layer = takes.find(RiffValue(song, "riff1", "recorder.layer0.fullpath"));
        return layer != takes.end() && LeftOfTake(layer->second).size() >= kBar;
    } catch (const std::exception&) {
        return false;
    }
}

/// A song of short riffs, saved under that name, so that the next save has a file to go to. Gives its path.
std::string LaunchOnASavedSong(Studio& studio, const std::string& name)
{
    const std::string song = MakeScratchFolder() + "/" + name + ".fgs";
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 4);
    studio.SaveAs(song);
    return song;
}

TEST(Takes, ASaveRightAfterTheStopHoldsTheTake)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = LaunchOnASavedSong(studio, "Quick");

    RecordAndStopWithKeys(studio, "ctrl+s");
    studio.WaitFor("the take in the saved song", [&] { return HoldsTheTake(song); });
    studio.WaitUntilReady();
    EXPECT_EQ(studio.SongTitle(), "Quick");
    studio.Quit();
}

/// The keys that close the song: quitting, or starting a new one.
class ClosingRightAfterTheStop : public testing::TestWithParam<std::string> {};

TEST_P(ClosingRightAfterTheStop, AsksToSaveTheTakeAndSavesIt)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = LaunchOnASavedSong(studio, "Last");

    RecordAndStopWithKeys(studio, GetParam());
    studio.AnswerDialog("Save Changes?");
    if (GetParam() == "ctrl+q") {
        studio.WaitForExit();
    } else {
        studio.WaitForSongTitle("Untitled");
        studio.Quit();
    }
    EXPECT_TRUE(HoldsTheTake(song));
}

INSTANTIATE_TEST_SUITE_P(Takes, ClosingRightAfterTheStop, testing::Values("ctrl+q", "ctrl+n"),
                         [](const auto& keys) { return keys.param == "ctrl+q" ? "Quit" : "NewSong"; });

// A server that hangs answers no stop, so the quit goes on without one, and ends with the take that was saved.
TEST(Takes, AQuitWhoseStopHangsStillEndsWithTheTakeSaved)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = LaunchOnASavedSong(studio, "Hung");
    RecordFor(studio, 1.05);
    studio.Save();
    studio.Server().Freeze();
    const ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.User().Key("ctrl+q");
    studio.WaitForExit();
    EXPECT_TRUE(HoldsTheTake(song));
}

// Saving needs no device, so a server that hangs keeps no one from saving the take that it has, nor from quitting.
TEST(Takes, ASaveAskedForAsTheQuitWhoseStopHangsBeginsKeepsTheTake)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = LaunchOnASavedSong(studio, "HungSave");
    RecordFor(studio, 1.05);
    studio.Server().Freeze();
    const ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.User().Key("ctrl+q");
    studio.AnswerDialog("Save Changes?");
    studio.WaitForExit();
    EXPECT_TRUE(HoldsTheTake(song));
}

// Closing a song stops the device, which waits on its server, and one that hangs never answers; the close goes on once
// the device is found lost, and the new song comes up when the server is back.
TEST(Takes, ANewSongAskedForWhileTheServerHangsClosesTheOldOne)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    LaunchOnASavedSong(studio, "HungClose");
    studio.Server().Freeze();
    ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.User().Key("ctrl+n");
    studio.WaitForLog("SONG CLOSED");
    thaw.Dismiss();
    studio.Server().Thaw();
    studio.AnswerDialog("Fretgrove");
    studio.WaitForSongTitle("Untitled");
    studio.Quit();
}

// Without a device the take can never take in its last round trip: it keeps what came before the device went.
TEST(Takes, ATakeThatTheAudioServerLeftIsSaved)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = MakeScratchFolder() + "/Unplugged.fgs";
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 4);
    PlayIntoATake(studio, 1.5);
    studio.KillServer();
    studio.AnswerDialog("Fretgrove");
    studio.WaitUntilReady();
    studio.SaveAs(song);
    EXPECT_TRUE(HoldsTheTake(song));
    studio.Quit();
}

/// What the next start finds of this song and offers to recover.
std::vector<std::string> LeftoverRiffs()
{
    std::vector<std::string> riffs;
    DPath::Glob(Studio::WorkFolder() + "riffs/*", riffs);
    return riffs;
}

// A quit whose server hangs ends without the audio device, while the riffs still hold their takes open; a song that was
// saved leaves nothing behind all the same for the next start to recover.
TEST(Takes, AQuitAfterTheServerHungLeavesASavedSongNothingToRecover)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    const std::string song = LaunchOnASavedSong(studio, "HungSaved");
    RecordFor(studio, 1.05);
    studio.Save();
    studio.Server().Freeze();
    const ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.AnswerDialog("Fretgrove");
    studio.User().Key("ctrl+q");
    studio.WaitForExit();
    EXPECT_TRUE(HoldsTheTake(song));
    EXPECT_THAT(LeftoverRiffs(), testing::IsEmpty());
}

} // namespace
} // namespace marrowfen::test
