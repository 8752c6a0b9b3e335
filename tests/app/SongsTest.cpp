/*
 * Runs the whole application through the life of a song: recording, saving, opening, abandoning it
 * without a proper exit and recovering it. Recorded takes lie as files in a work folder, beside a
 * working copy of the riff files, and a song file is that folder packed up. Most tests take a
 * snapshot of the takes, put the song through something and compare. Expected dialogs are set up
 * before the command that raises them. The working copy is written some time after a recording, so
 * tests that depend on it wait for it before they go on.
 */
#include "app/DWorkFolder.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "controls/selectors/DCurrentRiffSelectorView.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"
#include "riffs/DRiffBay.h"
#include "riffs/RiffsMessages.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/SmallDisk.h"
#include "windowing/dialogs/DFileChooser.h"
#include "windowing/views/DView.h"

#include <gmock/gmock.h>

#include <thread>

namespace marrowfen::test {
namespace {

using testing::IsEmpty;

class SongsTest : public StudioFixture {
protected:
    /// The contents of the takes in the work folder, by path.
    std::map<std::string, std::string> Takes()
    {
        std::vector<std::string> files;
        ListFilesRecursive(App().GetSongWorkFolder() + "*.psi", files);
        std::map<std::string, std::string> takes;
        // Empty files are left out, since they hold no recording.
        for (const std::string& file : files)
            if (GetFileSize(file) > 0)
                takes[file] = ReadFile(file);
        return takes;
    }

    bool WorkingCopyHasTake(const std::string& riff)
    {
        // The riff file mentions ".fullpath" once a layer has been written to it. A file that does
        // not exist yet counts as no take, so this can be polled.
        const std::string file = App().GetRiffListPath() + riff + "/" + riff + ".rif";
        return DPath::Exists(file) && ReadFile(file).find(".fullpath") != std::string::npos;
    }

    size_t Layers() { return CurrentRiff().GetRecorder()->CountActiveLayers(); }

    // Only for a song without a file. Once it has one, "save" asks for no name, and the expected
    // dialog would never come.
    void SaveNewSong()
    {
        ExpectFileDialog("Save Song", song);
        Command("save");
    }

    // Unpacks the one archive set aside into the work folder of the running song and compares the
    // takes there. This overwrites the song's own files, so it belongs after the other checks on
    // them.
    void ExpectSetAside(const std::map<std::string, std::string>& takes)
    {
        std::vector<std::string> kept;
        DPath::Glob(GetSongsFolder() + "Unrecovered*", kept);
        ASSERT_EQ(kept.size(), 1u);
        ASSERT_TRUE(DWorkFolder(App().GetSongWorkFolder()).Unpack(kept[0]));
        EXPECT_TRUE(Takes() == takes);
    }

    // Must stay above `song`, because members are initialised in the order of their declaration
    // and `song` is built from this one.
    const std::string folder = MakeScratchFolder() + "/";
    const std::string song = folder + "Tune.fgs";
};

TEST_F(SongsTest, ANewSongIsReadyToPlayAndHasNothingToSaveOrMix)
{
    Launch();
    EXPECT_EQ(Title(), "Fretgrove - Untitled");
    EXPECT_EQ(CurrentRiff().Name(), "riff1");
    EXPECT_NE(Switcher().GetSongLayersRiff(), nullptr);
    EXPECT_EQ(CurrentRiff().GetDrummerBay()->DrummerNode().GetValue(), "Demo");
    EXPECT_EQ(CurrentRiff().GetDrummerBay()->PartNode().GetValue(), "Straight Rock");
    EXPECT_EQ(CurrentRiff().GetMetronome()->PartNode().GetValue(), "Click");

    App().MarkModified(".app.lb.mlyr.gain");
    // No file dialog is expected, so the command has to end without asking for a name, even though
    // a change was marked.
    Command("save");
    ExpectDialog("There are no Riffs in the Song.");
    Command("mixsong");
}

// The first edit after a save may be handled on the audio thread, as the end of a knob's drag is, and it built the
// window's new title there.
TEST_F(SongsTest, AnEditOnTheAudioThreadHasTheMainThreadMarkTheTitle)
{
    Launch();
    // Made out here so that its own memory is not counted against the audio thread.
    const DMessagePtr dragEnded = MakeMessage(kMsgUserChangeEnded);
    HeapUse use;
    std::thread audio([&] {
        use = CountHeapUse([&] {
            const DAudioTurn turn;
            CurrentRiff().AutoMuteNode().Handle(dragEnded);
        });
    });
    // `use` may be read only after the thread has ended.
    audio.join();
    EXPECT_EQ(use, HeapUse{});
    // The title changes only once the main thread gets its turn, so the test has to pump for it.
    EXPECT_TRUE(PumpUntil([&] { return Title() == "Fretgrove - Untitled*"; })) << Title();
}

TEST_F(SongsTest, TakesAreTheSameAfterSavingTwiceAndReopening)
{
    Launch();
    RecordTake();
    EXPECT_EQ(Title(), "Fretgrove - Untitled*");
    SaveNewSong();
    EXPECT_EQ(Title(), "Fretgrove - Tune");

    RecordTake();
    Command("save");
    const auto takes = Takes();
    const size_t layers = Layers();
    // Makes sure that the comparison at the end is not between two empty songs.
    ASSERT_GE(layers, 2u);

    Command("new");
    // The work folder is empty now, so whatever is found after opening must have come out of the
    // song file.
    EXPECT_THAT(Takes(), IsEmpty());
    ExpectFileDialog("Open Song", song);
    Command("open");
    EXPECT_EQ(Title(), "Fretgrove - Tune");
    EXPECT_EQ(Layers(), layers);
    // Compared as a plain truth value, so that a failure does not print whole recordings.
    EXPECT_TRUE(Takes() == takes);
}

// By their names, the folders of the riffs would put riff10 before riff2.
TEST_F(SongsTest, AnOpenedSongOffersItsRiffsAsLeadInsInTheOrderOfTheRiffList)
{
    Launch();
    // Ten more give riff1 to riff11, enough for the order by name to differ from the order of the
    // list.
    for (int more = 0; more < 10; ++more)
        Command("newriff");
    SaveNewSong();
    Command("new");
    Command("open", {{"path", song}});
    Settle();

    EXPECT_EQ(CurrentRiff().Name(), "riff11");
    std::vector<std::string> leadIns;
    // The current riff, riff11, is not among its own lead-ins. The ten others are expected at the
    // end of the choices.
    CurrentRiff().LeadInNode().GetChoices(leadIns);
    std::vector<std::string> inOrder;
    for (int riff = 1; riff <= 10; ++riff)
        inOrder.push_back("riff" + std::to_string(riff));
    EXPECT_THAT(std::vector(leadIns.end() - 10, leadIns.end()), testing::ElementsAreArray(inOrder));
}

TEST_F(SongsTest, TheArrangementComesBackAndADeletedRiffDoesNot)
{
    Launch();
    RecordTake();
    const int64_t length = CurrentRiff().GetTransport()->LengthInSamples();
    // The edits start at 0 and at one riff's length, back to back, which gives the two bars
    // checked below.
    for (const int64_t start : {int64_t{0}, length})
        App().SendMessage(&Switcher(),
                          MakeMessage(kMsgAddSongEdit,
                                      {{kKeyRiff, &CurrentRiff()}, {kKeyEditStart, start}, {kKeyEditLength, length}}));
    Command("newriff");
    RecordTake();
    // Saved once with the second riff in it, so that the later save really has something to drop
    // from the file.
    SaveNewSong();
    ExpectDialog("delete this riff?");
    Command("deleteriff");
    Command("save");

    // Opening stops what is playing.
    Switcher().GetSongTransport()->Play();
    Command("open", {{"path", song}});
    EXPECT_EQ(Switcher().GetRiffCount(), 1u);
    EXPECT_EQ(Switcher().GetSongLengthInBars(), 2);
    // One file for each layer of the remaining riff: the take of the deleted one must not have
    // come back.
    EXPECT_EQ(Takes().size(), Layers());
    EXPECT_EQ(Title(), "Fretgrove - Tune");
}

TEST_F(SongsTest, AnOpenedSongEndsOnItsLastRiffInTheSwitcherAndInTheViews)
{
    Launch();
    RecordTake();
    for (int more = 0; more < 2; ++more) {
        Command("newriff");
        RecordTake();
    }
    SaveNewSong();
    Command("new");
    Command("open", {{"path", song}});
    Settle();

    ASSERT_EQ(Switcher().GetRiffCount(), 3u);
    DRiffBay& last = CurrentRiff();
    EXPECT_EQ(last.Name(), "riff3");
    EXPECT_EQ(Switcher().GetPlayingRiff(), &last);

    const auto& main = *App().FindNode<DView>(kPathMainView);
    const auto* effects = main.FindNode<DCurrentRiffSelectorView>("riffrecorder.LayerView.EffectView");
    ASSERT_NE(effects, nullptr);
    // The effects shown must belong to the riff that is current, so the path of the target has to
    // begin with that riff's path.
    const DNode* edited = effects->Target<DNode>();
    ASSERT_NE(edited, nullptr);
    EXPECT_THAT(edited->Path(), testing::StartsWith(last.Path()));
    std::vector<std::string> shown;
    for (const auto& view : main.FindNode<DView>("riffrecorder.LayerView")->ChildViews())
        if (view->IsVisible())
            shown.push_back(view->Name());
    EXPECT_THAT(shown, testing::Contains("riff3View"));
    EXPECT_THAT(shown, testing::Not(testing::Contains("riff1View")));
}

TEST_F(SongsTest, TheTakesOfASongThatCannotBeRecoveredAreKept)
{
    Launch();
    RecordTake();
    const auto takes = Takes();
    // Made while the application is still running, since it is the application that knows the
    // folder.
    const DWorkFolder work(App().GetSongWorkFolder());
    // Abandoning any earlier could leave nothing on disk to recover.
    ASSERT_TRUE(PumpUntil([&] { return WorkingCopyHasTake("riff1"); }));
    Abandon();
    // This makes unreadable.rif a folder, which cannot be read as a riff file, and the recovery
    // fails on it.
    WriteFile(work.RiffFolder("riff1") + "unreadable.rif/file", "x");

    ExpectDialog("Fretgrove did not exit correctly.");
    ExpectDialog("Cannot Recover Song From The Temporary Items Folder.");
    Launch();
    ExpectSetAside(takes);
}

TEST_F(SongsTest, TheTakesOfADamagedRiffOutliveTheNextSave)
{
    // Random bytes may read as values, but none of them the riff's.
    for (const std::string& damage : {std::string(100, '\0'), std::string("\"\x93\x11\":\"\xfe\x07\"\n\"\xc4\":1\n")}) {
        Launch();
        RecordTake();
        const auto takes = Takes();
        // Asked for now, because after Abandon there is no current riff left to ask.
        const std::string riffFile = CurrentRiff().GetFolder() + "riff1.rif";
        ASSERT_TRUE(PumpUntil([&] { return WorkingCopyHasTake("riff1"); }));
        Abandon();
        WriteFile(riffFile, damage);

        ExpectDialog("Fretgrove did not exit correctly.");
        ExpectDialog("will open empty.\n\nIts files have been kept in");
        Launch();
        EXPECT_EQ(Layers(), 0u);
        // The riff has opened empty, so this save writes a song without the takes. They must still
        // be in the archive set aside.
        SaveNewSong();
        ExpectSetAside(takes);
        // A proper end, so that the next round does not begin with a recovery. The archive and the
        // song are then deleted, since ExpectSetAside counts on finding exactly one.
        App().Teardown();
        std::vector<std::string> kept;
        DPath::Glob(GetSongsFolder() + "Unrecovered*", kept);
        for (const std::string& file : kept)
            DPath::Delete(file);
        DPath::Delete(song);
    }
}

TEST_F(SongsTest, ASongOfSongLayersAloneIsRecovered)
{
    Launch();
    const std::string riffList = App().GetRiffListPath();
    Abandon();
    // Leaves only the song layers in the working copy.
    ASSERT_TRUE(DPath::Delete(riffList + "riff1"));

    ExpectDialog("Fretgrove did not exit correctly.");
    Launch();
    EXPECT_EQ(Title(), "Fretgrove - Untitled*");
}

TEST_F(SongsTest, ASaveThatFailsLeavesTheSongFileAndTheWorkingCopyWhole)
{
    Launch();
    RecordTake();
    SaveNewSong();
    const std::string saved = ReadFile(song);
    RecordTake();
    const auto takes = Takes();

    // A folder stands where the last riff file is to be written.
    const std::string blocked = App().GetRiffListPath() + "TAPERIFF/TAPERIFF.rif";
    // The riff file has to go first, as a folder cannot take its name while it exists. Because it
    // is the last one written, the save fails after the others are done.
    ASSERT_TRUE(DPath::Delete(blocked));
    WriteFile(blocked + "/file", "x");
    ExpectDialog("Fretgrove was unable to save your song.");
    Command("save");
    EXPECT_TRUE(ReadFile(song) == saved);
    EXPECT_TRUE(Takes() == takes);
    EXPECT_TRUE(WorkingCopyHasTake("riff1"));
    EXPECT_TRUE(DPath::Exists(App().GetSongFilePath()));
    // The failed save must not count as a save: the changes are still marked as unsaved.
    EXPECT_TRUE(App().IsModified());

    DPath::Delete(blocked);
    Command("save");
    EXPECT_FALSE(App().IsModified());
}

// As a kill in the middle of packing would, a pack that fails leaves no file where the song was to be saved.
TEST_F(SongsTest, ARecoveryAfterASaveCutShortNamesTheFileLastSaved)
{
    const std::string stick = folder + "stick/";
    ASSERT_TRUE(DPath::CreateFolder(stick));
    // Only this folder is short of room, so the first save to Tune.fgs and the work folder are not
    // affected.
    const SmallDisk full(stick);
    full.Fill();
    Launch();
    RecordTake();
    SaveNewSong();
    RecordTake();
    ExpectFileDialog("Save Song", stick + "Other.fgs");
    ExpectDialog("Fretgrove was unable to save your song.");
    Command("savesongas");
    Abandon();

    ExpectDialog("Fretgrove did not exit correctly.");
    Launch();
    // The name must be that of the save that succeeded, not Other. The star stands for the second
    // take, which that file does not have.
    EXPECT_EQ(Title(), "Fretgrove - Tune*");
    EXPECT_EQ(Layers(), 2u);
}

TEST_F(SongsTest, AStopDuringASaveWaitsForItWithoutHoldingUpTheWindow)
{
    Launch();
    RecordTake();
    // The stop's update of the working copy has to wait for the save, which waits for its dialog to be answered.
    ExpectDialog("Save Song", DFileChooser::kAccept, [&](DGenericDialog& dialog) {
        App().SendMessage(&App(), MakeMessage(kMsgRecordSettings));
        // Runs the main loop while the save is still waiting for its dialog. If the stop blocked
        // the main thread, the test would hang here, since nobody could answer the dialog.
        PumpTicks(2);
        dialog.SetText(DFileChooser::kName, song);
    });
    Command("save");
    EXPECT_TRUE(DPath::Exists(song));
    EXPECT_FALSE(App().IsModified());

    // A second round shows that the update which had to wait has not left saving blocked.
    RecordTake();
    Command("save");
    EXPECT_FALSE(App().IsModified());
}

TEST_F(SongsTest, AfterTheLowDiskWarningTheNextStopStillUpdatesTheWorkingCopy)
{
    const SmallDisk disk;
    Launch();
    RecordTake();
    const std::string riffFile = CurrentRiff().GetFolder() + "riff1.rif";
    ASSERT_TRUE(PumpUntil([&] { return WorkingCopyHasTake("riff1"); }));

    // Filled only after the first take is in the working copy, so that just the next update runs
    // into the warning.
    disk.Fill();
    ExpectDialog("running low on space");
    ExpectDialog("Save Changes?", kButtonCancel);
    App().SendMessage(&App(), MakeMessage(kMsgRecordSettings));
    Settle();

    disk.MakeRoom();
    RecordTake();
    const auto layersInWorkingCopy = [&] {
        const std::string text = ReadFile(riffFile);
        size_t count = 0;
        // Counts the mentions of ".fullpath", one for each layer.
        for (size_t at = text.find(".fullpath"); at != std::string::npos; at = text.find(".fullpath", at + 1))
            ++count;
        return count;
    };
    // Two layers means that the update after the warning was written too; with updates given up,
    // the count would stay at one.
    EXPECT_TRUE(PumpUntil([&] { return layersInWorkingCopy() == 2u; })) << layersInWorkingCopy();
}

TEST_F(SongsTest, TheTakesAreSavedAfterTheTempFolderHasMovedOn)
{
    Launch();
    RecordTake();
    const std::string first = GetTempFolder();
    bool wasReset = false;
    ASSERT_TRUE(SetTempFolderPreference(MakeScratchFolder(), wasReset));
    // Without this the old folder would still be returned, and the check below would fail.
    ForgetRememberedFolders();
    ASSERT_NE(GetTempFolder(), first);

    SaveNewSong();
    Command("open", {{"path", song}});
    EXPECT_EQ(Layers(), 1u);
}

TEST_F(SongsTest, CancellingAnyDialogKeepsTheUnsavedWork)
{
    Launch();
    RecordTake();

    ExpectDialog("Save Changes?", kButtonNo);
    // An empty path stands for a cancelled file dialog. Even after No to saving, cancelling here
    // must keep the song.
    ExpectFileDialog("Open Song", {});
    Command("open");
    ExpectDialog("Save Changes?", kButtonCancel);
    Command("new");
    ExpectDialog("Save Changes?", kButtonYes);
    ExpectFileDialog("Save Song", {});
    Command("new");

    EXPECT_EQ(Title(), "Fretgrove - Untitled*");
    EXPECT_GE(Layers(), 1u);
}

TEST_F(SongsTest, TheWorkingCopyHasTheTakesOfARiffThatIsNoLongerCurrent)
{
    Launch();
    DRiffBay& first = CurrentRiff();
    Command("newriff");
    DRiffBay& second = CurrentRiff();
    ASSERT_NE(&first, &second);

    RecordOnePass();
    Switcher().GetLoopTransport()->Play();
    // The selection is asked for while the loop plays, and the stop below comes only after the
    // first riff has become current. The take belongs to the other riff, which the working copy
    // must not pass over.
    Switcher().PostSelectRiff(&first);
    ASSERT_TRUE(PumpUntil([&] { return Switcher().GetCurrentRiff() == &first; }));
    Switcher().StopTransports();
    EXPECT_TRUE(PumpUntil([&] { return WorkingCopyHasTake(second.Name()); }));
}

TEST_F(SongsTest, ASongThatCannotBeOpenedIsExplainedAndReplacedByANewOne)
{
    WriteFile(song, "not an archive");
    WriteFile(folder + "content/readme.txt", "no song in here");
    // A proper archive without a song in it, so that opening gets past the unpacking and fails on
    // the missing playlist.
    ASSERT_TRUE(ZipFolder(folder + "content/", folder + "Hollow.fgs", true));

    ExpectDialog("cannot be read or written.\n\nFailed to decompress song data.");
    Launch(song);
    ExpectDialog("Failed to find the song playlist.");
    Command("open", {{"path", folder + "Hollow.fgs"}});

    EXPECT_EQ(Title(), "Fretgrove - Untitled");
    // The replacement song must be fit for use, not just carry the right title.
    RecordTake();
}

TEST_F(SongsTest, ASongThatDeclaresMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsUnpacked)
{
    const SmallDisk disk;
    Launch();
    const std::string hostile = folder + "Zeros.fgs";
    WriteFile(folder + "content/song.sng", "\"a\":1");
    WriteFile(folder + "content/riffs/riff1/zeros.psi", std::string(1000, '\0'));
    ASSERT_TRUE(ZipFolder(folder + "content/", hostile, true));
    // The entry holds 1000 bytes but now declares 3'000'000'000. The refusal must go by the
    // declared size, before a file is written.
    OverstateZipEntry(hostile, "riffs/riff1/zeros.psi", 3'000'000'000);

    ExpectDialog("The song would take more room than the disk has left.\n\nThe disk is full.");
    Command("open", {{"path", hostile}});
    EXPECT_EQ(Title(), "Fretgrove - Untitled");
    EXPECT_FALSE(DPath::Exists(App().GetSongWorkFolder() + "riffs/riff1/zeros.psi"));
    RecordTake();
}

TEST_F(SongsTest, TheSetUpsSwitchesAreStoredAndOnlyExactCommandsCount)
{
    Launch();
    // The fallback of -1 tells a switch that was never stored from one stored as 0.
    const auto stored = [](const char* key) { return DPreferences::Instance()->GetUserSettings()->Int64Or(key, -1); };
    Command("setusefloat", {{"bitdepth", 32}});
    // A depth of 24 must not switch the float setting back off, and the 2 below must be stored as
    // 0.
    Command("setusefloat", {{"bitdepth", 24}});
    Command("setshoulddrumstream", {{"shoulddrumstream", 2}});
    EXPECT_TRUE(App().GetUseFloat());
    EXPECT_EQ(stored("UseFloat"), 1);
    EXPECT_EQ(stored("ShouldDrumStream"), 0);

    // Near misses of real commands: wrong case, a trailing space, a missing number. None may raise
    // a dialog, as none is expected.
    for (const char* command : {"", "SaveAs", "saveas ", "openrex", "openrex4"})
        Command(command);
}

} // namespace
} // namespace marrowfen::test
