#include "e2e/fixture/GeneratedSong.h"
#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

/// At 120 beats a minute, in 16-bit stereo.
constexpr size_t kBytesOfOneBar = 88'200 * 4;

/// Two takes of one bar, which differ from each other and from silence in every frame.
void RecordTwoLayers(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 2));
}

void ExpectWholeTakes(const std::string& song, size_t count)
{
    const auto takes = TakesOf(song);
    EXPECT_EQ(takes.size(), count);
    for (const auto& [name, bytes] : takes) {
        EXPECT_EQ(bytes.size(), kBytesOfOneBar) << name;
        EXPECT_EQ(bytes.find(std::string(16, '\0')), std::string::npos) << name << " has a gap";
    }
}

/// A saved song's work folder goes with the program, so that the next start finds nothing to recover, and what it held
/// is deleted soon after.
void ExpectNothingLeftOfTheWorkFolder()
{
    std::vector<std::string> left;
    DPath::Glob(Studio::WorkFolder() + "*", left);
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_TRUE(WaitUntil([&] {
        left.clear();
        DPath::Glob(GetTempFolder() + "*.discarded-*", left);
        return left.empty();
    }));
}

TEST(Saving, TakesSurviveTwoSavesAndARestart)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Morning.fgs";
    studio.Launch();
    RecordTwoLayers(studio);
    studio.SaveAs(song);
    ExpectWholeTakes(song, 2);
    const auto takes = TakesOf(song);

    studio.Switch(LayerControl(0, "Mute"), true);
    studio.Save();
    studio.Quit();
    EXPECT_TRUE(TakesOf(song) == takes);
    ExpectNothingLeftOfTheWorkFolder();

    studio.Launch({song});
    studio.WaitForSongTitle("Morning");
    studio.WaitForFrame(LayerControl(0, "Mute"), kFrameOn);
    studio.WaitForFrame(LayerControl(1, "Mute"), kFrameOff);
    const std::string copy = MakeScratchFolder() + "/Evening.fgs";
    studio.SaveAs(copy);
    EXPECT_TRUE(TakesOf(copy) == takes);
    studio.Quit();
}

TEST(Saving, EveryTakeUpToTheLastStopIsRecoveredAfterAKill)
{
    Studio studio;
    studio.Launch();
    RecordTwoLayers(studio);
    const std::string workingCopy = Studio::WorkFolder() + "riffs/riff1/riff1.rif";
    studio.WaitFor("the working copy",
                   [&] { return ReadFile(workingCopy).find("recorder.layer1.fullpath") != std::string::npos; });
    studio.Switch("riffrecorder.SingleShotRecord", false);
    studio.Switch("riffrecorder.Record", true);
    studio.Kill();

    // Being killed again, with the question still open, loses nothing either.
    studio.Start();
    studio.WaitForDialog("Fretgrove");
    studio.Kill();

    studio.Start();
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitForSongTitle("Untitled*");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.LayerCount(), 2);
    const std::string song = MakeScratchFolder() + "/Rescued.fgs";
    studio.SaveAs(song);
    ExpectWholeTakes(song, 2);
    studio.Quit();

    studio.Launch();
    EXPECT_EQ(studio.Process().CountInLog("REMOTE RECOVER SONG"), 0);
    EXPECT_EQ(studio.LayerCount(), 0);
}

TEST(Saving, ARecoveredSongKeepsTheNameAndFileThatSaveAsGaveIt)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Named.fgs";
    studio.Launch();
    studio.RecordATakeAfterSavingAs(song);
    studio.Kill();

    studio.Start();
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitForSongTitle("Named*");
    studio.Save();
    ExpectWholeTakes(song, 2);
    studio.Quit();
}

/// A recovery goes on saving to the file that it names, so that file must be whole, whenever the kill came.
TEST(Saving, AKillDuringASaveAsLeavesRecoveryNamingAWholeFile)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    const std::string first = folder + "/First.fgs";
    const std::string second = folder + "/Second.fgs";
    studio.Launch();
    studio.RecordATakeAfterSavingAs(first);

    // The song file that recovery names is noted beside the work folder: the kill comes as soon as that names the
    // new one, which may be before the packing has begun.
    const std::string workFolder = Studio::WorkFolder();
    const std::string note = workFolder.substr(0, workFolder.size() - 1) + ".songfile";
    studio.ClickForDialog("songview.save_as", "Save Song");
    studio.User().Key("ctrl+a");
    studio.User().Type(second + "\n");
    studio.WaitFor("the note of the new file", [&] {
        for (int look = 0; look < 100'000; ++look)
            if (DPath::IsFile(note) && ReadFile(note) == second)
                return true;
        return false;
    });
    studio.Kill();

    studio.Start();
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    if (studio.SongTitle() == "Second*") {
        ExpectWholeTakes(second, 2);
    } else {
        EXPECT_EQ(studio.SongTitle(), "First*");
        ExpectWholeTakes(first, 1);
    }
}

/// Gives the bytes of the damaged take, which an Unrecovered song must keep.
std::string CutShortTheLastTake(const std::string& song)
{
    constexpr int kBytesLeft = 64;
    const std::string take = TakesOf(song).rbegin()->first;
    const std::string unpacked = MakeScratchFolder();
    const std::string command = "cd " + unpacked + " && unzip -q " + song + " && truncate -s " +
                                std::to_string(kBytesLeft) + " " + take + " && zip -0 -qr new.fgs . && mv new.fgs " +
                                song;
    if (RunCommand(command).status != 0)
        throw std::runtime_error("Could not damage " + song);
    return TakesOf(song).at(take);
}

TEST(Saving, ADamagedLayerIsReportedAndItsFileKeptThroughASave)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Scratched.fgs";
    studio.Launch();
    RecordTwoLayers(studio);
    studio.SaveAs(song);
    studio.Quit();
    const std::string damaged = CutShortTheLastTake(song);

    studio.Start({song});
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    EXPECT_EQ(studio.LayerCount(), 1);
    studio.SaveAs(MakeScratchFolder() + "/Mended.fgs");
    studio.Quit();

    std::vector<std::string> keptIn;
    DPath::Glob(GetSongsFolder() + "Unrecovered *.fgs", keptIn);
    ASSERT_EQ(keptIn.size(), 1u);
    const auto kept = TakesOf(keptIn[0]);
    EXPECT_TRUE(std::ranges::any_of(kept, [&](const auto& take) { return take.second == damaged; }));
}

TEST(Saving, TheSongOutlivesTheAudioServer)
{
    Studio studio;
    studio.Launch();
    RecordTwoLayers(studio);
    studio.Switch("riffrecorder.Play", true);
    // Only a lit button would not show that the layers really sound.
    studio.Interface().ClearRecording();
    ASSERT_TRUE(studio.Interface().WaitForFrames(44'100));
    ASSERT_GT(studio.Interface().Recording().Peak(), 0.1f);
    studio.KillServer();

    studio.AnswerDialog("Fretgrove");
    studio.WaitUntilReady();
    // Nothing plays without a server, and the transport says so.
    studio.WaitForFrame(FindControl("riffrecorder.Play"), kFrameOff);
    // Where it went wrong is for the log, and not for the musician.
    EXPECT_GE(studio.Process().CountInLog("code -1 at vavI/engine/DLooperBay.cpp"), 1);
    const std::string song = MakeScratchFolder() + "/Unplugged.fgs";
    studio.SaveAs(song);
    ExpectWholeTakes(song, 2);
    studio.Quit();

    studio.StartServer();
    studio.Launch({song});
    studio.WaitForSongTitle("Unplugged");
    EXPECT_EQ(studio.LayerCount(), 2);
    studio.Quit();
}

TEST(Saving, ADamagedSongIsLeftAloneAndGivesWayToANewOne)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Torn.fgs";
    const std::string whole = ReadFile(BuildFolder() + "/Resources/default.fgs");
    const std::string torn = whole.substr(0, whole.size() / 2);
    WriteFile(song, torn);

    studio.Start({song});
    studio.AnswerDialog("Fretgrove");
    EXPECT_EQ(studio.Process().CountInLog("LOAD CANCELLED Failed to decompress song data."), 1);
    studio.WaitForLog("SONG LOADED");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    EXPECT_EQ(studio.SongTitle(), "Untitled");

    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007));
    const std::string fresh = MakeScratchFolder() + "/Fresh.fgs";
    studio.Click("songview.save");
    studio.ChooseFile("Save Song", fresh);
    studio.WaitForSongTitle("Fresh");
    studio.Quit();
    ExpectWholeTakes(fresh, 1);
    EXPECT_EQ(ReadFile(song), torn);
}

// Every riff's layers, arrangement and place in the list come in through the values that an edit sets, and none of them
// is an edit: not even the room that the list finds for riffs that the song put in one place, which it may do after
// the song has loaded.
TEST(Saving, ALargeSongThatWasJustOpenedHasNoChanges)
{
    Studio studio;
    const std::string song =
        MakeFullSong(RecordModelSong(studio), {.riffs = 20, .layers = 4, .effects = false, .ownPlaces = false});
    studio.Launch();
    studio.Open(song);
    EXPECT_EQ(studio.SongTitle(), "Song");
    // Quitting asks nothing of a song without changes.
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
