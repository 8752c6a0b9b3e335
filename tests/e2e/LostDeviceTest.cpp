#include "e2e/fixture/Studio.h"
#include "foundation/ScopeGuard.h"
#include "support/TestEnvironment.h"
#include "support/engine/PipeWireServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace marrowfen::test {
namespace {

constexpr char kDeviceLost[] = "The audio device has stopped";
constexpr char kSetupTitle[] = "Audio Setup";
constexpr char kSilentDriver[] = "USING SILENT DRIVER";
// In the dialog.
constexpr DPoint kDevicePopUp{310, 34};

void MonitorTheInput(Studio& studio)
{
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.WaitUntilReady();
}

/// Holds the graph at that quantum for a while, as another program would, and answers what the program says meanwhile.
void HoldQuantum(Studio& studio, const PipeWireServer& server, int frames, std::chrono::seconds length)
{
    server.ForceQuantum(frames);
    const auto end = std::chrono::steady_clock::now() + length;
    studio.WaitFor("the end of the quantum's time", [&] {
        if (studio.ActiveDialog("Fretgrove"))
            studio.User().Key("Return");
        return std::chrono::steady_clock::now() >= end;
    });
}

/// A take of one bar of the drummer, as it comes back over the card's cable.
bool RecordsTheDrummer(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordATake();
    const std::vector<float> take = studio.SaveTheTake(MakeScratchFolder() + "/Drums.fgs");
    return std::ranges::any_of(take, [](float sample) { return sample != 0; });
}

/// Plays a riff of four bars, and returns where its playhead is seen to move.
DRect PlayARiff(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 4);
    studio.Switch("riffrecorder.Play", true);
    const DRect ruler = FindControl("riffrecorder.TimeLine").bounds;
    const Picture before = studio.Look(ruler);
    studio.WaitFor("the playhead to move", [&] { return studio.Look(ruler) != before; });
    return ruler;
}

/// What the program says after a device has failed depends on the road; the musician answers it all, and asked
/// whether to try again, does.
void AnswerUntil(Studio& studio, const std::string& what, const std::function<bool()>& condition)
{
    studio.WaitFor(what, [&] {
        for (const char* title : {"Fretgrove", kSetupTitle})
            if (studio.ActiveDialog(title)) {
                studio.User().Key("Return");
                return false;
            }
        const std::optional<ScreenWindow> active = studio.User().ActiveWindow();
        const std::optional<ScreenWindow> main = studio.User().FindWindow("Fretgrove - ");
        return active && main && active->id == main->id && condition();
    });
}

/// ALSA's ways in to PipeWire: its own plug-in, and the PulseAudio device, which its PulseAudio server serves.
struct Road {
    const char* device;
    bool pulse;
};

class LostDeviceOnARoad : public testing::TestWithParam<Road> {
protected:
    /// Has the program choose the road's device on this server.
    static void TakeTheRoad(PipeWireServer& server)
    {
        if (GetParam().pulse)
            server.ServePulseClients();
        Studio::ChooseDevice(GetParam().device);
    }
};

TEST_P(LostDeviceOnARoad, TwentyQuantumChangesLeaveTheProgramRecordingWhatItPlays)
{
    PipeWireServer server;
    Studio studio(AudioSystem::AsSetUp);
    TakeTheRoad(server);
    studio.Launch();
    // The program's own monitoring keeps its input and output streams both busy.
    MonitorTheInput(studio);
    // A long hold at 1024 followed by 128 stalls the server's streams; the other changes come faster.
    for (int change = 0; change < 20; ++change)
        HoldQuantum(studio, server, std::array{1024, 128, 2048, 256}[change % 4],
                    std::chrono::seconds(change == 0 ? 22 : 6));
    // Long enough for a stall of the last change to be found, and the device taken up again.
    HoldQuantum(studio, server, 128, std::chrono::seconds(15));

    EXPECT_TRUE(RecordsTheDrummer(studio));
    studio.Quit();
}

TEST_P(LostDeviceOnARoad, PipeWireKilledWhileARiffPlaysStopsItOnceAndItsReturnIsTakenUpAtOnce)
{
    PipeWireServer server;
    Studio studio(AudioSystem::AsSetUp);
    TakeTheRoad(server);
    studio.Launch();
    const DRect ruler = PlayARiff(studio);

    server.Kill();
    const ScreenWindow message = studio.WaitForDialog("Fretgrove");
    studio.WaitUntilLit("riffrecorder.Stop");
    // Stopped where it was: the playhead no longer moves.
    const Picture before = studio.Look(ruler);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(studio.Look(ruler), before);
    studio.AnswerDialog("Fretgrove");
    EXPECT_EQ(studio.Process().CountInLog(kDeviceLost), 2) << "caught and reported, once";

    server.Start();
    const auto back = std::chrono::steady_clock::now();
    studio.WaitForLog(std::string("SET DEVICE device = ") + GetParam().device, 2);
    EXPECT_LE(std::chrono::steady_clock::now() - back, std::chrono::seconds(5));
    studio.WaitForLog("DRIVER BAY RUN", 4);
    EXPECT_TRUE(RecordsTheDrummer(studio));
    EXPECT_EQ(studio.Process().CountInLog(kDeviceLost), 2);
    studio.Quit();
}

// A server that hangs, as a stopped one does, answers nothing, and ALSA's list of devices and their opening wait for it
// without end. The song stops once with one message, the window goes on answering whatever the musician tries
// meanwhile, and the device is taken up again once the server answers.
TEST_P(LostDeviceOnARoad, PipeWireThatHangsWhileARiffPlaysLeavesTheWindowAnsweringAndIsTakenUpWhenItAnswers)
{
    PipeWireServer server;
    Studio studio(AudioSystem::AsSetUp);
    TakeTheRoad(server);
    studio.Launch();
    PlayARiff(studio);

    server.Freeze();
    ScopeGuard thaw([&] { server.Thaw(); });
    studio.WaitForDialog("Fretgrove");
    studio.WaitUntilLit("riffrecorder.Stop");
    studio.AnswerDialog("Fretgrove");
    studio.Switch("riffrecorder.Play", true);
    studio.Click("riffrecorder.Stop");
    const int silences = studio.Process().CountInLog(kSilentDriver);
    const ScreenWindow sheet = studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    studio.ChooseBesideInDialog(sheet, kDevicePopUp);
    // The device chosen will not open on the server either, and the musician is told so.
    studio.WaitForDialog("Fretgrove");
    AnswerUntil(studio, "the window to take input", [] { return true; });
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog(kDeviceLost), 2) << "caught and reported, once";

    // A device that went on once it had opened again on the server only waited for it.
    const bool silent = studio.Process().CountInLog(kSilentDriver) > silences;
    const std::string opened = std::string("SET DEVICE device = ") + GetParam().device;
    const int openings = studio.Process().CountInLog(opened);
    thaw.Dismiss();
    server.Thaw();
    if (silent)
        AnswerUntil(studio, "the device to be taken up",
                    [&] { return studio.Process().CountInLog(opened) > openings; });
    EXPECT_TRUE(RecordsTheDrummer(studio));
    EXPECT_EQ(studio.Process().CountInLog(kDeviceLost), 2);
    studio.Quit();
}

INSTANTIATE_TEST_SUITE_P(Roads, LostDeviceOnARoad,
                         testing::Values(Road{kAlsasRoad, false}, Road{"PulseAudio Sound Server", true}),
                         [](const auto& road) { return std::string(road.param.pulse ? "PulseAudio" : "PipeWire"); });

TEST(LostDevice, AProgramStartedBeforePipeWireTakesItUpWhenItStarts)
{
    PipeWireServer server(/*cable=*/true, PipeWireStart::Later);
    Studio studio(AudioSystem::AsSetUp);
    // ALSA lists its way in to the server, which will not open yet; a default that is not there yet is no error.
    studio.Launch();
    EXPECT_FALSE(studio.ActiveDialog("Fretgrove").has_value());
    EXPECT_EQ(studio.Process().CountInLog("USING SILENT DRIVER"), 1);

    server.Start();
    studio.WaitForLog("SET DEVICE device = ", 2);
    studio.WaitUntilReady();
    EXPECT_TRUE(RecordsTheDrummer(studio));
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
