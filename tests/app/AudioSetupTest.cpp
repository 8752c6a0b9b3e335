// The application and its audio device: choosing one, remembering the choice, and losing it.

#include "app/Settings.h"
#include "engine/device/DJuceAudioBay.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "support/app/StudioFixture.h"
#include "support/engine/JackProbe.h"
#include "support/engine/JackServer.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

/// A base of its own, so that the server is there before the studio.
struct WithSoundServer {
    // Has to stand before serverName, whose initialiser reads the environment once the server has
    // been built.
    JackServer server;
    const std::string serverName = std::getenv("JACK_DEFAULT_SERVER");
};

// The base with the server is listed first, so it is built before the studio and outlives it at
// the end of a test.
class AudioSetup : protected WithSoundServer, public StudioFixture {
protected:
    // Runs after StudioFixture has been built, so the server's name stands in the environment
    // whatever that set-up did to it.
    AudioSetup() { setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1); }

    const DJuceAudioBay& Device() { return *App().Graph().device; }

    // Works on the open window through its own commands. The device is looked up by name and
    // announced before the outputs are set, so that the pair is chosen for the new device. Pairs
    // count from nought.
    void ChooseInSetupWindow(const std::string& device, int outputPair)
    {
        ExpectDialog("Audio Setup", kButtonOK, [&](DGenericDialog& window) {
            const std::vector<std::string> devices = window.GetItems(DJuceAudioSetupWindow::kDevice);
            const auto position = std::find(devices.begin(), devices.end(), device) - devices.begin();
            window.SetValue(DJuceAudioSetupWindow::kDevice, static_cast<int>(position));
            window.SendCommand(CommandId("oudv"));
            window.SetValue(DJuceAudioSetupWindow::kOutputs, outputPair);
            window.SendCommand(CommandId("ouch"));
        });
        // Comes last, because the answer to the dialog must be in place before the command opens
        // it.
        Command(kCmdAudioSetup);
    }
};

TEST_F(AudioSetup, TheChosenDeviceAndChannelsCarryTheGuitarAfterARestart)
{
    JackProbe probe(4);
    Launch();
    ASSERT_EQ(Device().GetDeviceName(), JackServer::kSystemDeviceName);
    ChooseInSetupWindow(JackProbe::kDeviceName, 1);
    App().FindNode<DControlStringNode>("stereo")->SetValue(kSwitchOff);
    Settle();
    App().FindNode<DControlStringNode>("inchannel")->SetIndex(2);
    Settle();
    App().Teardown();

    // Stored while the application is down, so that the next launch starts with it.
    StoreSetting(kPrefInputMonitor, kSwitchOn);
    ExpectDialog("disable Hardware Monitoring");
    Launch();
    // Output pair 1 begins at channel 2, and the input was set to index 2, so the guitar goes in
    // and comes out at the probe's channel 2. Silence on channel 0 shows that the choice held and
    // not the first pair.
    probe.Play(StereoSignal::Sine(44100, 441), 2, /*looped=*/true);
    EXPECT_TRUE(PumpUntil([&] { return probe.Recording(2).Peak() > 0.2f; }));
    EXPECT_EQ(probe.Recording(0).Peak(), 0.0f);
}

TEST_F(AudioSetup, TheChannelsOfAVanishedDeviceAreForgotten)
{
    Launch();
    App().FindNode<DControlStringNode>("stereo")->SetValue(kSwitchOff);
    Settle();
    App().Teardown();
    // The first restart is the control: with the device unchanged, mono input must survive. After
    // the second, the stored name matches no device, and stereo shows that the channel choice was
    // dropped.
    Launch();
    EXPECT_FALSE(Device().IsStereoInput()) << "the default device is still the same";

    App().Teardown();
    StoreSetting(kPrefDeviceName, "Sold long ago");
    Launch();
    EXPECT_TRUE(Device().IsStereoInput());
}

TEST_F(AudioSetup, ADeviceThatWillNotStartAgainLeadsToSilentMode)
{
    Launch();
    // The device hears of its server's end from JACK's own thread, a moment later. Until then it would start again
    // as though nothing had happened; the program says when it knows.
    server.Kill();
    ExpectDialog("audio device has stopped", kButtonOK);
    Settle();
    // Answering No to another try is what leads to the silent driver, on which a take must still
    // be recorded.
    ExpectDialog("error while starting up", kButtonNo);
    App().StartAudio();
    EXPECT_NE(App().Graph().silentDriver, nullptr);
    RecordTake();
}

/// ALSA's default device on the probe's ports, which opens at the size that it is asked for.
class AlsaAudioSetup : public AudioSetup {
protected:
    static constexpr char kDeviceName[] = "Default ALSA Output";

    AlsaAudioSetup()
    {
        UseAlsaConfiguration(R"(pcm.default {
            type jack
            playback_ports { 0 probe:playback_1  1 probe:playback_2  2 probe:playback_3  3 probe:playback_4 }
            capture_ports { 0 probe:capture_1  1 probe:capture_2  2 probe:capture_3  3 probe:capture_4 }
        })");
    }

    // Takes a position in the window's list and not a number of frames: item 3 stands for 1024 in
    // the test below.
    void ChooseBufferSizeInSetupWindow(int item)
    {
        ExpectDialog("Audio Setup", kButtonOK, [item](DGenericDialog& window) {
            window.SetValue(DJuceAudioSetupWindow::kBufferSize, item);
            window.SendCommand(CommandId("buff"));
        });
        Command(kCmdAudioSetup);
    }

    // Built after the base with the server and before this class's constructor body, so the ports
    // are there when the ALSA device is described.
    JackProbe probe{4};
};

TEST_F(AlsaAudioSetup, ANewBufferSizeIsStoredAndKeepsTheChannelsAndTheSound)
{
    DPreferences::Create();
    // Stores the settings through a preferences instance of its own, which is given up again
    // before Launch.
    DPreferences::Instance()->SetUserSettings(MakeMessage(
        kMsgReadState,
        {{kPrefDeviceName, kDeviceName}, {kPrefBufferSize, 512}, {kPrefInputChannel, 1}, {kPrefOutputChannel, 1}}));
    DPreferences::Destroy();
    Launch();
    ASSERT_EQ(Device().GetDeviceName(), kDeviceName);
    ASSERT_EQ(Device().FrameCount(), 512);

    constexpr int frames = 1024;
    ChooseBufferSizeInSetupWindow(3);
    EXPECT_EQ(Device().FrameCount(), frames);
    EXPECT_EQ(UserSettings()->Int64Or(kPrefBufferSize, 0), frames);
    EXPECT_EQ(Device().GetInputChannel(), 1);
    // The stored output 1 comes back as channel 2, where the second pair begins, while the stored
    // input 1 stays channel 1.
    EXPECT_EQ(Device().GetOutputChannel(), 2);
    // Eight more buffers, 8192 frames, must go by, which a device that had stopped after the
    // change could not deliver.
    const int64_t later = Device().GetFramesDelivered() + 8 * frames;
    EXPECT_TRUE(PumpUntil([&] { return Device().GetFramesDelivered() > later; })) << "it plays again once closed";
}

} // namespace
} // namespace marrowfen::test
