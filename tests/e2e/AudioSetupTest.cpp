#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"
#include "support/engine/JackPatchbay.h"
#include "support/engine/PipeWireServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <utility>

namespace marrowfen::test {
namespace {

constexpr char kSetupTitle[] = "Audio Setup";
// In the dialog.
constexpr DPoint kDevicePopUp{310, 34};
constexpr DPoint kOutputsPopUp{310, 70};
constexpr DPoint kBufferSizePopUp{310, 106};

/// The program's port that a port of another client is connected to.
std::string ProgramPortAt(const JackPatchbay& patchbay, const std::string& port)
{
    const std::vector<std::string> connections = patchbay.ConnectionsOf(port);
    if (connections.size() != 1)
        throw std::runtime_error(port + " has " + std::to_string(connections.size()) + " connections.");
    return connections.front();
}

/// What the sheet's buffer-size menu shows, once it is drawn where the window manager has put the sheet: the same
/// twice in a row. The sheet is looked for afresh each time, since it may be moved into place after it has appeared.
Picture BufferSizeShown(Studio& studio)
{
    const auto menuNow = [&] {
        const DRect sheet = studio.WaitForDialog(kSetupTitle).bounds;
        return DRect{sheet.x + 120, sheet.y + kBufferSizePopUp.y - 14, 380, 28};
    };
    DRect menu = menuNow();
    Picture shown = Picture::OfScreen(menu);
    studio.WaitFor("the menu to be drawn", [&] {
        const DRect now = menuNow();
        const bool stayed = now.x == menu.x && now.y == menu.y;
        Picture again = Picture::OfScreen(now);
        const bool same = stayed && again == shown;
        menu = now;
        shown = std::move(again);
        return same;
    });
    return shown;
}

/// Has the device change its size while the sheet is open, and checks that the sheet's menu follows it to what a sheet
/// opened afresh shows. `shown` ends the line in the log with which the sheet shows the device at its new size.
void ExpectTheMenuToFollow(Studio& studio, const std::function<void()>& change, const std::string& shown)
{
    const std::string line = "AUDIO SETUP SHOWS " + shown;
    const ScreenWindow sheet = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.WaitForLog("AUDIO SETUP SHOWS");
    const Picture before = BufferSizeShown(studio);
    change();
    studio.WaitForLog(line);
    studio.WaitFor("the menu to change", [&] { return BufferSizeShown(studio) != before; });
    const Picture followed = BufferSizeShown(studio);
    studio.User().KeepScreenshot("audio-setup-followed", sheet.bounds);
    studio.AnswerDialog(kSetupTitle);

    studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.WaitForLog(line, 2);
    const Picture shownAfresh = BufferSizeShown(studio);
    // A menu whose text has changed draws it a pixel or two apart from a new one.
    EXPECT_LT(followed.DistanceTo(shownAfresh), before.DistanceTo(shownAfresh) / 10);
    studio.AnswerDialog(kSetupTitle);
}

/// Records a bar of a tone, played into the channels from `firstChannel` on, and checks that the saved song holds it.
void ExpectARecordedTakeThatSounds(Studio& studio, int firstChannel = 0)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Sine(44'100, 440, 0.2f), firstChannel);
    const std::vector<float> take = studio.SaveTheTake(MakeScratchFolder() + "/Take.fgs");
    EXPECT_TRUE(std::ranges::any_of(take, [](float sample) { return sample != 0; })) << "the take is silent";
}

TEST(AudioSetup, ClosingItUnchangedLeavesTheAudioRunningAndTheMusiciansConnectionsAlone)
{
    Studio studio;
    studio.Launch();
    JackPatchbay patchbay;
    const std::string input = ProgramPortAt(patchbay, "probe:capture_1");
    const std::string output = ProgramPortAt(patchbay, "probe:playback_1");
    patchbay.Connect("probe:capture_2", input);
    patchbay.Disconnect(output, "probe:playback_1");
    const int stops = studio.Process().CountInLog("STOPPING AUDIO");

    studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.AnswerDialog(kSetupTitle);
    studio.WaitForLog("PIVANEJUCEAUDIOSETUPCOMPLETE");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog("STOPPING AUDIO"), stops);
    EXPECT_TRUE(patchbay.AreConnected("probe:capture_2", input));
    EXPECT_FALSE(patchbay.AreConnected(output, "probe:playback_1"));
    studio.Quit();
}

TEST(AudioSetup, ChangesThatNeedNoNewClientLeaveTheAudioRunningAndTheMusiciansConnectionsAlone)
{
    Studio studio(Studio::Channels{.count = 4, .pacing = JackPacing::Clock});
    studio.Launch();
    JackPatchbay patchbay;
    const std::string output = ProgramPortAt(patchbay, "probe:playback_1");
    patchbay.Disconnect(output, "probe:playback_1");
    patchbay.Connect(output, "probe:playback_3");
    const int stops = studio.Process().CountInLog("STOPPING AUDIO");
    const int openings = studio.Process().CountInLog("SET DEVICE");

    studio.ChooseFromMenu(FindControl("inputpanel.InputLabel").bounds.Center(), 1);
    // The server's own size is the only one that a JACK client can have, whatever the menu offered before.
    studio.Interface().SetServerBufferSize(512);
    const ScreenWindow dialog = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    for (const DPoint popUp : {kOutputsPopUp, kBufferSizePopUp})
        studio.ChooseBesideInDialog(dialog, popUp);
    studio.AnswerDialog(kSetupTitle);
    studio.WaitForLog("PIVANEJUCEAUDIOSETUPCOMPLETE");
    studio.WaitUntilReady();

    EXPECT_EQ(studio.Process().CountInLog("STOPPING AUDIO"), stops);
    EXPECT_EQ(studio.Process().CountInLog("SET DEVICE"), openings);
    EXPECT_TRUE(patchbay.AreConnected(output, "probe:playback_3"));
    EXPECT_FALSE(patchbay.AreConnected(output, "probe:playback_1"));
    studio.Quit();
}

// A server changes its size whenever one of its clients asks for another, also while the window is open.
TEST(AudioSetup, ShowsTheSizeThatTheServerHasChangedToWhileItIsOpen)
{
    Studio studio;
    studio.Launch();
    ExpectTheMenuToFollow(
        studio, [&] { studio.Interface().SetServerBufferSize(512); },
        std::string(JackProbe::kDeviceName) + " at 512 frames");
    studio.Quit();
}

// ALSA's road follows a larger quantum with larger periods.
TEST(AudioSetup, ShowsThePeriodsThatAlsasRoadHasTakenUpForALargerQuantumWhileItIsOpen)
{
    const PipeWireServer server;
    Studio studio(AudioSystem::AlsasRoad);
    studio.Launch();
    ExpectTheMenuToFollow(
        studio, [&] { server.ForceQuantum(1024); }, std::string(kAlsasRoad) + " at 256 frames");
    studio.Quit();
}

// A device whose server has gone refuses every size.
TEST(AudioSetup, ASizeThatTheDeviceRefusesIsExplainedAndTheDeviceComesBackAtTheSizeItHad)
{
    PipeWireServer server;
    Studio studio(AudioSystem::AlsasRoad);
    studio.Launch();
    server.Kill();
    studio.WaitForDialog("Fretgrove");
    studio.AnswerDialog("Fretgrove");
    const ScreenWindow sheet = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.ChooseBesideInDialog(sheet, kBufferSizePopUp);
    studio.WaitForDialog("Fretgrove");
    EXPECT_EQ(studio.Process().CountInLog("would not open at 256 frames, and stays at 128 frames"), 1);
    studio.AnswerDialog("Fretgrove");

    const std::string atItsSize = "ALSA DUPLEX default: periods of 128 frames";
    const int openings = studio.Process().CountInLog(atItsSize);
    server.Start();
    studio.WaitForLog(atItsSize, openings + 1);
    studio.WaitForLog(std::string("AUDIO SETUP SHOWS ") + kAlsasRoad + " at 128 frames", 3);
    studio.AnswerDialog(kSetupTitle);
    studio.WaitUntilReady();
    studio.Quit();
}

TEST(AudioSetup, EachTapOnTheDeviceListOpensItAfterThePointerHasRestedThere)
{
    Studio studio;
    studio.Launch();
    const ScreenWindow dialog = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    const DPoint list{dialog.bounds.x + kDevicePopUp.x, dialog.bounds.y + kDevicePopUp.y};
    for (int tap = 0; tap < 3; ++tap) {
        studio.RestAndTap(list);
        studio.WaitFor("the list to open", [&] { return studio.User().OpenMenuCount() > 0; });
        // It is open for the keys too, rather than closing as soon as it has been drawn.
        studio.User().Key("Escape");
        studio.WaitFor("the list to close", [&] { return studio.User().OpenMenuCount() == 0; });
        ASSERT_TRUE(studio.ActiveDialog(kSetupTitle)) << "Escape closed the dialog, so the list was not open";
    }
    studio.AnswerDialog(kSetupTitle);
    studio.Quit();
}

TEST(AudioSetup, ACardWhoseOutputMonitorIsListedFirstIsRecordedFromItsCapturePorts)
{
    Studio studio;
    // A sound server shows a card's output and input as one client, the output's ports first.
    JackPatchbay card("card");
    card.AddReceivingPorts({"playback_FL", "playback_FR"});
    card.AddSendingPorts({"monitor_FL", "monitor_FR", "capture_FL", "capture_FR"});
    studio.Launch();
    const ScreenWindow dialog = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    // The menu opens on the probe, and the card joined the server after it.
    studio.ChooseBesideInDialog(dialog, kDevicePopUp);
    studio.WaitForLog("SET DEVICE device = card (JACK)");
    studio.AnswerDialog(kSetupTitle);
    studio.WaitUntilReady();
    // The musician's instrument comes in where the card's capture ports do.
    for (const auto& [played, captured] :
         {std::pair{"probe:capture_1", "card:capture_FL"}, {"probe:capture_2", "card:capture_FR"}})
        card.Connect(played, ProgramPortAt(card, captured));

    ExpectARecordedTakeThatSounds(studio);
    studio.Quit();
}

TEST(AudioSetup, PortsLeftUnconnectedByHandMoveNoOtherChannel)
{
    Studio studio(Studio::Channels{4});
    studio.Launch();
    JackPatchbay patchbay;
    for (const char* unused : {"probe:capture_1", "probe:capture_2"})
        patchbay.Disconnect(unused, ProgramPortAt(patchbay, unused));
    patchbay.Disconnect(ProgramPortAt(patchbay, "probe:playback_1"), "probe:playback_1");
    studio.ChooseFromMenu(FindControl("inputpanel.InputLabel").bounds.Center(), 1);
    studio.WaitUntilReady();

    ExpectARecordedTakeThatSounds(studio, 2);

    // The left side plays into a port that leads nowhere, and the right still on the second output.
    studio.Click("riffrecorder.Play");
    JackProbe& interface = studio.Interface();
    interface.ClearRecording();
    ASSERT_TRUE(interface.WaitForFrames(44'100));
    EXPECT_GT(StereoSignal::Mono(interface.Recording().right).Peak(), 0.01f);
    EXPECT_EQ(interface.Recording(2).Peak(), 0.0f) << "a side moved to the third output";
    studio.Switch("riffrecorder.Stop", true);
    studio.Quit();
}

TEST(AudioSetup, AnInputLeftWithoutAPartnerIsNamedAloneWhileStereoIsOn)
{
    Studio studio(Studio::Channels{3});
    studio.Launch();
    const DRect input = FindControl("inputpanel.InputLabel").bounds;
    const Picture firstPair = studio.Look(input);
    studio.Switch("inputpanel.Stereo", true);
    studio.ChooseFromMenu(input.Center(), 1);
    studio.WaitFor("the third input", [&] { return studio.Look(input) != firstPair; });
    studio.WaitUntilReady();
    const Picture stereo = studio.Look(input);
    studio.User().KeepScreenshot("input-without-partner");

    // Alone, the same channel is named as it is in the list of single inputs.
    studio.Switch("inputpanel.Stereo", false);
    studio.WaitUntilReady();
    EXPECT_TRUE(studio.Look(input) == stereo) << "the name of a pair is shown for the lone channel";
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
