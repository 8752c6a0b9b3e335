/*
 * Opens the audio set-up window over a looper engine and a device bay, with a JACK server behind
 * them, and checks where each choice goes. A new buffer size is asked of the Host, while other
 * choices go to the Target, which applies a change of device to mDevice. SetUp selects the device,
 * joins input to output and opens the window, and TearDown starts with the window. AlsaAudioSetup
 * runs the same fixture on ALSA's default device, where other buffer sizes can be chosen.
 */
#include "engine/DInputBay.h"
#include "engine/DLooperBay.h"
#include "engine/DOutputBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/Format.h"
#include "foundation/files/DPreferences.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "support/engine/JackProbe.h"
#include "support/engine/JackServer.h"
#include "support/engine/ReportedErrors.h"
#include "support/foundation/MessageRecorder.h"
#include "support/windowing/ApplicationFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using Window = DJuceAudioSetupWindow;

/// A base of its own, so that the server is there before any thread.
struct AudioInterface {
    // The server is declared first because members are built in this order and destroyed in
    // reverse, so the probe never outlives it.
    JackServer server;
    std::optional<JackProbe> probe{4};
};

class AudioSetup : protected AudioInterface, public ApplicationFixture {
protected:
    /// Changes the device when asked, as the application does.
    struct Target : MessageRecorder {
        // choose must be set before a notice arrives, since calling an empty std::function throws;
        // SetUp does so before it opens the window.
        void TargetValueChanged(const DMessagePtr& notice) override { choose(notice->StringOr(kPathOutputDevice)); }
        std::function<void(const std::string&)> choose;
    };
    /// Hears the sizes asked for, which the application's part that owns the device would open it at, unless it is to
    /// refuse them with that reason.
    struct Host : DAudioDeviceHost {
        void ResizeDevice(int frames) override
        {
            // Noted before the throw, so that a refused size is on record too.
            asked.push_back(frames);
            if (!refusal.empty())
                throw DException(refusal);
        }
        std::vector<int> asked;
        std::string refusal;
    };

    void SetUp() override
    {
        ApplicationFixture::SetUp();
        DPreferences::Create();
        mDevice.SetFrameCount(512);
        mDevice.Setup();
        // DeviceName is virtual, and its override takes effect here because SetUp runs after
        // construction.
        mDevice.SelectDeviceByName(DeviceName());
        LoopInputToOutput();
        mTarget.choose = [this](const std::string& name) { mDevice.SelectDeviceByName(name); };
        Open();
    }

    virtual std::string DeviceName() const { return JackProbe::kDeviceName; }

    void TearDown() override
    {
        // The window goes first, as it was handed the device, the host and the target.
        mSetup.reset();
        mEngine.StopAudio();
        DPreferences::Destroy();
        ApplicationFixture::TearDown();
    }

    void LoopInputToOutput()
    {
        mEngine.AddBay(mInput);
        mEngine.AddBay(mOutput);
        mEngine.Connect("input", "input1", "output", "output1");
        mEngine.Connect("input", "input2", "output", "output2");
        mOutput.AddBay(mDevice);
        mInput.AddBay(mDevice.InputBay());
        mEngine.SetDriver(&mDevice);
        mOutput.SetTargetBay(&mDevice);
        mInput.SetSourceBay(mDevice.InputBay());
    }

    void Open()
    {
        // The new window is built before the assignment destroys an old one. A test that must not
        // have both at once resets mSetup first.
        mSetup = std::make_unique<Window>(mDevice, mHost, mWindow.get(), mTarget, false, true);
        ASSERT_TRUE(PumpUntilDialog("Audio Setup"));
    }

    // The array type admits four characters and the closing null, so a command of another length
    // does not compile. The item is set before the command goes out, so that the window's handling
    // of it finds the new choice.
    void Choose(Window::Control popup, int item, const char (&command)[5])
    {
        mSetup->SetValue(popup, item);
        mSetup->SendCommand(CommandId(command));
    }

    DLooperBay mEngine{"lb"};
    DInputBay mInput{"input", 2};
    DOutputBay mOutput{"output", 2};
    DJuceAudioBay mDevice{"juceaudiobay"};
    Target& mTarget = *mApp.MakeChild<Target>();
    Host mHost;
    std::unique_ptr<Window> mSetup;
};

/// ALSA's default device on the probe's ports, which opens at the size that it is asked for.
class AlsaAudioSetup : public AudioSetup {
protected:
    void SetUp() override
    {
        // This has to be in place before the base's SetUp selects the device by its ALSA name.
        UseAlsaConfiguration(R"(pcm.default {
            type jack
            playback_ports { 0 probe:playback_1  1 probe:playback_2  2 probe:playback_3  3 probe:playback_4 }
            capture_ports { 0 probe:capture_1  1 probe:capture_2  2 probe:capture_3  3 probe:capture_4 }
        })");
        AudioSetup::SetUp();
    }

    std::string DeviceName() const override { return "Default ALSA Output"; }
};

TEST_F(AlsaAudioSetup, ANewBufferSizeIsAskedOfTheDevicesHost)
{
    EXPECT_EQ(mSetup->GetItems(Window::kDevice)[mSetup->GetValue(Window::kDevice)], DeviceName());
    EXPECT_EQ(mSetup->GetItems(Window::kBufferSize)[mSetup->GetValue(Window::kBufferSize)], "512 frames");
    mUser.KeepScreenshot("audio-setup", mSetup->GetBounds().Inset(-24, -24));
    // Items count from 0, so 3 is the fourth size, 1024 frames.
    Choose(Window::kBufferSize, 3, "buff");
    EXPECT_THAT(mHost.asked, ElementsAre(1024));
}

TEST_F(AlsaAudioSetup, ASizeThatTheDeviceRefusesIsReportedWithTheReasonAndTheMenuKeepsTheSizeItHad)
{
    const ReportedErrors reported;
    mHost.refusal = "The audio device could not be opened: Host is down";
    Choose(Window::kBufferSize, 3, "buff");
    EXPECT_THAT(mHost.asked, ElementsAre(1024));
    EXPECT_THAT(reported.Texts(), ElementsAre(AllOf(HasSubstr("would not open at 1024 frames, and stays at 512 frames"),
                                                    HasSubstr(mHost.refusal))));
    EXPECT_EQ(mSetup->GetItems(Window::kBufferSize)[mSetup->GetValue(Window::kBufferSize)], "512 frames");
}

TEST_F(AudioSetup, AJackClientOffersOnlyTheSizeOfItsServerAndKeepsItsClientWhenThatIsChosen)
{
    mEngine.Run();
    Choose(Window::kBufferSize, 0, "buff");
    EXPECT_TRUE(mEngine.IsRunning());
    EXPECT_TRUE(mHost.asked.empty());
}

TEST_F(AudioSetup, ShowsTheSizeThatTheServerRunsAtNotTheOneAskedFor)
{
    mEngine.Run();
    probe->SetServerBufferSize(128);
    // The server's change reaches the device in its own time, so the test waits for it before it
    // opens a new window, which then lists 128 and not the 512 of SetUp.
    ASSERT_TRUE(WaitUntil([&] { return mDevice.BlockFrames() == 128; }));
    mSetup.reset();
    Open();
    EXPECT_THAT(mSetup->GetItems(Window::kBufferSize), ElementsAre("128 frames"));
    EXPECT_EQ(mSetup->GetValue(Window::kBufferSize), 0);
}

TEST_F(AudioSetup, OtherChoicesGoToTheTargetWhichHearsOfEveryWayOut)
{
    Choose(Window::kBitDepth, 2, "bitd");
    mUser.Click(mSetup->GetControlBounds(Window::kDrumStreaming).Origin() + DPoint{8, 12});
    ASSERT_TRUE(PumpUntil([&] { return mTarget.Count(kMsgCommand) == 2; }));
    EXPECT_THAT(mTarget.Commands(), ElementsAre(kCmdSetUseFloat, kCmdSetShouldDrumStream));
    // The fallback of -1 tells a missing key from a real 0, which the next line expects.
    EXPECT_EQ(mTarget.Messages(kMsgCommand)[0]->Int64Or(kKeyBitDepth, -1), 32);
    EXPECT_EQ(mTarget.Messages(kMsgCommand)[1]->Int64Or(kKeyShouldDrumStream, -1), 0);

    // With two devices, at 0 and 1, taking the index from 1 picks the other one.
    Choose(Window::kDevice, 1 - mDevice.GetDeviceIndex(), "oudv");
    EXPECT_EQ(mDevice.GetDeviceName(), JackServer::kSystemDeviceName);
    EXPECT_EQ(mSetup->GetItems(Window::kOutputs).size(), 1u);
    EXPECT_EQ(mSetup->GetValue(Window::kBitDepth), 2);

    for (const char* key : {"Return", "Escape"}) {
        mTarget.Clear();
        mUser.Key(key);
        // The whole list of codes is compared, so either key must send the closing notice and
        // nothing else.
        EXPECT_TRUE(PumpUntil([&] { return mTarget.Codes() == std::vector{kMsgAudioSetupClosed}; })) << key;
        Open();
    }
    mTarget.Clear();
    ClickButton(CommandId("slrp"));
    // The notice of closing has to come before the command, and the comparison checks that order.
    EXPECT_TRUE(PumpUntil([&] { return mTarget.Codes() == std::vector{kMsgAudioSetupClosed, kMsgCommand}; }));
    EXPECT_THAT(mTarget.Commands(), ElementsAre(kCmdSelectTempPath));
    EXPECT_FALSE(mSetup->IsOpen());
}

} // namespace
} // namespace marrowfen::test
