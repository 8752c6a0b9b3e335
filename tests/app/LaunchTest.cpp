// Launching and quitting, with the application inside the test's process.

#include "app/Settings.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"
#include "windowing/DWindow.h"
#include "windowing/WindowingMessages.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

// Starts, abandons and quits the application within the test, then checks what is left in the work
// folder, the settings and the window. Dialogs are announced with ExpectDialog before the step
// that raises them. CrashAfterATake leaves a recorded take behind, and the next launch recovers or
// discards it by the button given for the recovery offer. App() and CurrentRiff() belong to the
// running application, so paths needed later are copied out before it ends.
constexpr char kRecoveryOffer[] = "did not exit correctly";

class Launching : public StudioFixture {
protected:
    // Without the stored preferences the next launch asks for the agreement again.
    void ForgetUser() { DPath::Delete(DPath::PreferencesFolder() + kMakerName); }

    /// Leaves the work folder as a crash after one take would, and gives the take's file.
    std::string CrashAfterATake()
    {
        Launch();
        RecordTake();
        const std::string riffFile = CurrentRiff().GetFolder() + CurrentRiff().Name() + ".rif";
        // The riff's file gets the path of its layer some time after the take has ended.
        // Abandoning the application before that would leave a take that no riff file names, which
        // is a different case of recovery.
        EXPECT_TRUE(PumpUntil([&] { return ReadFile(riffFile).find("fullpath") != std::string::npos; }));
        const std::string take = CurrentRiff().GetLayer(0)->GetFilePath();
        Abandon();
        return take;
    }

    size_t LayerCount() { return CurrentRiff().GetRecorder()->CountActiveLayers(); }
    // The message merely starts the quit, which a dialog can still call off, so callers wait for
    // the outcome. Teardown() ends the application directly.
    void RequestQuit() { App().SendMessage(&App(), MakeMessage(kMsgCloseRequest)); }
};

TEST_F(Launching, TheAgreementIsAskedForOnce)
{
    ForgetUser();
    ExpectDialog("License Agreement", kButtonOK);
    Launch();
    EXPECT_EQ(Title(), "Fretgrove - Untitled");
    EXPECT_NE(App().FindChild("WalkThrough"), nullptr);
    EXPECT_EQ(App().FindNode<DStringNode>("status")->Value(), "");

    // The agreement was given in the first launch, so no dialog is announced for the second.
    App().Teardown();
    Launch();
}

TEST_F(Launching, DecliningTheAgreementSparesWhatACrashLeft)
{
    const std::string take = CrashAfterATake();
    // Comes after the crash, because CrashAfterATake() launches the application itself and would
    // meet the agreement.
    ForgetUser();
    ExpectDialog("License Agreement", kButtonNot);
    ExpectDialog("You must agree", kButtonOK);
    // Run() has to come back by itself once the agreement is declined. The take must still be
    // there then, for a later launch to offer.
    DPivaneApp().Run();
    EXPECT_TRUE(DPath::Exists(take));
}

TEST_F(Launching, RecoveryIsOfferedEvenBeforeANamedSongOnAFirstLaunch)
{
    CrashAfterATake();
    StoreSetting("FirstLaunch", 0);
    ExpectDialog(kRecoveryOffer, kButtonYes);
    Launch(GetResourcesFolder() + kDefaultSongFile);
    // The one layer is the rescued take: the same song opened with the leftovers declined has 0
    // layers, as the next test shows.
    EXPECT_EQ(LayerCount(), 1u);
    EXPECT_TRUE(App().IsModified());
}

TEST_F(Launching, ANamedSongDoesNotMixWithDeclinedLeftovers)
{
    const std::string take = CrashAfterATake();
    ExpectDialog(kRecoveryOffer, kButtonNo);
    Launch(GetResourcesFolder() + kDefaultSongFile);
    EXPECT_EQ(Title(), "Fretgrove - default");
    EXPECT_EQ(LayerCount(), 0u);
    // Declining the offer also deletes the take's file.
    EXPECT_FALSE(DPath::Exists(take));
}

// A crash just after a pass has ended may come before the riff's file names it: the pass is whole all the same.
TEST_F(Launching, AWholePassIsRecoveredAsALayerAndOneCutShortIsALayerOfASongSetAside)
{
    const std::string take = CrashAfterATake();
    // A riff of two bars, so that three quarters of a pass are more than a false start.
    const std::string riffFile = FolderOf(take) + "riff1.rif";
    WriteFile(riffFile, ReplaceAll(ReadFile(riffFile), "transport.length\":1", "transport.length\":2"));
    const std::string bar = ReadFile(take);
    // The take fills one bar. With the riff at two bars, its bytes twice over are a whole pass,
    // and one and a half times over they are 1.5 of 2 bars, the three quarters meant above. The
    // riff's file names neither of the two new files.
    WriteFile(FolderOf(take) + "whole.psi", bar + bar);
    WriteFile(FolderOf(take) + "cut.psi", bar + bar.substr(0, bar.size() / 2));
    ExpectDialog(kRecoveryOffer, kButtonYes);
    ExpectDialog("could not become a layer of this song, so it is a layer of a song of its own");
    Launch();
    // One layer is the take that the riff's file names, the other is whole.psi.
    EXPECT_EQ(LayerCount(), 2u);

    std::vector<std::string> setAside;
    DPath::Glob(GetSongsFolder() + "Unrecovered *.fgs", setAside);
    ASSERT_EQ(setAside.size(), 1u);
    // Prints the riff file inside the song that was set aside, to see that the cut pass is named
    // there and not just left on the disk.
    EXPECT_THAT(RunCommand("unzip -p '" + setAside[0] + "' '*.rif'").output, testing::HasSubstr("\"cut.psi\""));
}

TEST_F(Launching, AWebServiceThatAnswersThePingGetsTheLaunchNotice)
{
    const StandInWebServer web;
    WriteServiceSettings({{"hostname", web.Host()}});
    Launch();
    ASSERT_TRUE(PumpUntil([&] { return !web.Requests().empty(); }));
    // The ping reaches the server as well, so the notice is looked for in the latest request.
    EXPECT_THAT(web.Requests().back(), testing::HasSubstr("/launch/"));
    EXPECT_EQ(App().FindChild("ping"), nullptr);
}

TEST_F(Launching, InputMonitoringComesBackWithItsEffectsAndKeepsTheTourAwayEvenAfterACrash)
{
    constexpr char kEcho[] = ".app.lb.mlyr.Echo.bypass";
    Launch();
    ExpectDialog("disable Hardware Monitoring");
    // Opening the input's effects switches it on.
    App().SendMessageTo(kPathMonitorEffectEdit, MakeMessage(kMsgReadState, {{kPathMonitorEffectEdit, kSwitchOn}}));
    Settle();
    ASSERT_FALSE(App().Graph().monitor->IsSuspended());
    App().FindNode<DControlStringNode>(kEcho)->SetValue(kSwitchOn);
    Settle();
    // With the tour asked for, its absence below is owed to the input monitoring and not to this
    // setting.
    StoreSetting(kPrefShowTour, 1);

    // The quit comes first, so the round with the crash starts from a state that has itself been
    // restored once.
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "after a crash" : "after a quit");
        if (crash) {
            // Gives the crash something to leave behind, without which there would be no recovery
            // to offer.
            RecordTake();
            Abandon();
            ExpectDialog(kRecoveryOffer, kButtonYes);
        } else {
            App().Teardown();
        }
        ExpectDialog("disable Hardware Monitoring");
        Launch();
        EXPECT_FALSE(App().Graph().monitor->IsSuspended());
        EXPECT_EQ(App().FindNode<DControlStringNode>(kEcho)->GetValue(), kSwitchOn);
        EXPECT_EQ(App().FindChild("WalkThrough"), nullptr) << "the tour shows again";
    }
    // The last round ends with a recovered take that is not saved. Clearing the mark leaves no
    // changes to ask about when the test ends.
    App().ClearModified();
}

TEST_F(Launching, AFileFromTheDesktopThatIsNoSongIsAnsweredInWords)
{
    Launch();
    const std::pair<const char*, const char*> answers[] = {{"Verse.fgr", "Verse.fgr is a riff, not a song."},
                                                           {"Take.wav", "Take.wav is not a Fretgrove song."}};
    for (const auto& [file, answer] : answers) {
        ExpectDialog(answer, kButtonOK);
        // Neither file is created here, so the answer has to come from the name alone.
        Command(kCmdOpen, {{kKeyPath, MakeScratchFolder() + "/" + file}});
    }
    EXPECT_EQ(Title(), "Fretgrove - Untitled");
}

TEST_F(Launching, QuittingInMidTakeAsksAndCanBeCalledOff)
{
    Launch();
    RecordOnePass();
    ExpectDialog("Save Changes?", kButtonCancel);
    RequestQuit();
    Settle();
    // Cancel leaves the application running, and the take recorded next shows that it still works.
    ASSERT_TRUE(App().IsRunning());
    RecordTake();

    const std::string take = CurrentRiff().GetLayer(0)->GetFilePath();
    ExpectDialog("Save Changes?", kButtonNo);
    RequestQuit();
    ASSERT_TRUE(PumpUntil([&] { return !App().IsRunning(); }));
    EXPECT_FALSE(DPath::Exists(take));
    // No recovery offer is announced: a quit that discards the changes must not look like a crash
    // to the next launch.
    Launch();
}

TEST_F(Launching, SavingOnTheWayOutQuitsAfterwards)
{
    const std::string song = MakeScratchFolder() + "/Last.fgs";
    Launch();
    RecordTake();
    ExpectDialog("Save Changes?", kButtonYes);
    ExpectFileDialog("Save", song);
    RequestQuit();
    ASSERT_TRUE(PumpUntil([&] { return !App().IsRunning(); }));

    // Opening the saved file again proves that the song was written before the application ended.
    Launch(song);
    EXPECT_EQ(LayerCount(), 1u);
}

TEST_F(Launching, WithoutAnAudioDeviceRecordSaysSoAndDoesNotStart)
{
    Launch();
    ExpectDialog("no audio device");
    Switcher().GetLoopTransport()->Record();
    Settle();
    // The transport may be back at stop only some time after the dialog, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return Switcher().GetLoopTransport()->ModeIs(kModeStop); }));
}

} // namespace
} // namespace marrowfen::test
