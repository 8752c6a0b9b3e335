#include "e2e/fixture/Studio.h"
#include "foundation/ScopeGuard.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

constexpr char kSetupTitle[] = "Audio Setup";
constexpr char kDeviceOpened[] = "SET DEVICE device = probe (JACK)";
// In the dialog.
constexpr DPoint kDevicePopUp{310, 34};

void PlayAndExpectToHearIt(Studio& studio)
{
    studio.Switch("riffrecorder.Play", true);
    JackProbe& interface = studio.Interface();
    interface.ClearRecording();
    ASSERT_TRUE(interface.WaitForFrames(44'100));
    EXPECT_GT(interface.Recording().Peak(), 0.1f);
    studio.Switch("riffrecorder.Stop", true);
}

void RecordABar(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
}

/// Keeps the take, so that the program quits without a question.
void SaveAndQuit(Studio& studio)
{
    studio.SaveAs(MakeScratchFolder() + "/Kept.fgs");
    studio.Quit();
}

TEST(AudioServer, OneThatStartsAfterTheProgramIsTakenUp)
{
    Studio studio;
    studio.KillServer();
    studio.Launch();
    studio.StartServer();
    studio.WaitForLog(kDeviceOpened);

    RecordABar(studio);
    PlayAndExpectToHearIt(studio);
    SaveAndQuit(studio);
}

class AudioServerRestart : public testing::TestWithParam<int> {};

TEST_P(AudioServerRestart, WhileTheSongPlaysIsTakenUpAtItsNewSize)
{
    const int period = GetParam();
    // Paced by its clock, as a desktop runs it.
    Studio studio(256, JackPacing::Clock);
    studio.Launch();
    RecordABar(studio);
    studio.Switch("riffrecorder.Play", true);

    studio.KillServer();
    studio.StartServer(period);
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog(kDeviceOpened, 2);
    studio.WaitForLog("blocks of " + std::to_string(period) + " frames");
    studio.WaitUntilReady();
    PlayAndExpectToHearIt(studio);
    SaveAndQuit(studio);
}

INSTANTIATE_TEST_SUITE_P(AtTheSameSizeAndAtAnother, AudioServerRestart, testing::Values(256, 1024));

TEST(AudioServer, OneThatStartsAgainWhileAudioSetupIsOpenIsShownThereAtItsNewSize)
{
    Studio studio;
    studio.Launch();
    studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.WaitForLog("AUDIO SETUP SHOWS probe (JACK) at 256 frames");

    studio.KillServer();
    studio.AnswerDialog("Fretgrove");
    studio.StartServer(1024);
    studio.WaitForLog("AUDIO SETUP SHOWS probe (JACK) at 1024 frames");
    studio.User().KeepScreenshot("audio-setup-after-a-server-restart");
    studio.AnswerDialog(kSetupTitle);
    studio.WaitUntilReady();

    RecordABar(studio);
    PlayAndExpectToHearIt(studio);
    SaveAndQuit(studio);
}

// A server that hangs, as a stopped one does, answers nothing at all. The program finds its device lost, the window
// goes on answering while the musician chooses another device in Audio setup, and the server is taken up once it
// answers.
TEST(AudioServer, OneThatHangsLeavesTheWindowAnsweringAndIsTakenUpWhenItAnswersAgain)
{
    Studio studio;
    studio.Launch();
    studio.Server().Freeze();
    ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.AnswerDialog("Fretgrove");

    const ScreenWindow sheet = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.ChooseBesideInDialog(sheet, kDevicePopUp);
    studio.AnswerDialog("Fretgrove");
    // Audio cannot start again on the device: asked whether to try again, the musician does.
    studio.AnswerDialog(kSetupTitle);
    studio.AnswerDialog("Fretgrove");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog("THE JACK SERVER HAS NOT ANSWERED"), 1);

    const int openings = studio.Process().CountInLog(kDeviceOpened);
    thaw.Dismiss();
    studio.Server().Thaw();
    studio.WaitForLog(kDeviceOpened, openings + 1);
    studio.WaitUntilReady();
    RecordABar(studio);
    PlayAndExpectToHearIt(studio);
    SaveAndQuit(studio);
}

// On a desktop where PipeWire may come too, the program knocks at jackd's door before anything else: one that hangs
// keeps it waiting only a few seconds, keeps its road, and is taken up once it answers.
TEST(AudioServer, OneThatHangsAsTheProgramStartsIsTakenUpOnceItAnswers)
{
    Studio studio;
    setenv("PIPEWIRE_RUNTIME_DIR", MakeScratchFolder().c_str(), 1);
    studio.Server().Freeze();
    ScopeGuard thaw([&] { studio.Server().Thaw(); });
    studio.Launch();

    thaw.Dismiss();
    studio.Server().Thaw();
    studio.WaitForLog(kDeviceOpened);
    studio.WaitUntilReady();
    RecordABar(studio);
    PlayAndExpectToHearIt(studio);
    SaveAndQuit(studio);
}

} // namespace
} // namespace marrowfen::test
