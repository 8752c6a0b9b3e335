// The commands that leave the song alone: the audio set-up, the amp's editor, the guided tour and the help.

#include "app/DPivaneApp.h"

#include "effects/vst/DVSTEffectBay.h"
#include "foundation/DebugLog.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/PathNames.h"
#include "network/ServiceAddresses.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kKeyShowDeviceStep[] = "showasio";
constexpr char kFirstRiff[] = "riff1";
constexpr int64_t kFloatBits = 32;
constexpr int64_t kIntegerBits = 16;

void StoreSwitch(const char* preference, bool on)
{
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{preference, on}}));
}

/// The help that was installed with the program, or else the guide on the web.
std::string HelpAddress(const std::string& topic)
{
    // The folder and "help" are joined without a separator, so each folder name must already end
    // in one. The application folder wins when both hold help.
    for (const std::string& folder : {DPath::ApplicationFolder(), DPath::ResourcesFolder()})
        if (DPath::Exists(folder + "help"))
            return "file://" + folder + "help/index.html";
    // Only the web guide makes use of the topic; installed help opens at its index page whatever
    // was asked for.
    return UserGuideUrl() + topic;
}

} // namespace

// The audio set-up.

void DPivaneApp::OnAudioSetup(const DMessagePtr&)
{
    mSteps.StopTransports();
    if (!mGraph.device) {
        AskToLaunchBrowser("You don't have a supported audio device connected.  Connect one, close any program that is "
                           "holding it, and start Fretgrove again.  Would you like to read the user guide for more "
                           "information?",
                           HelpAddress("/Aggregating_Separate_Devices"), mWindow.get());
    } else if (!mAudioSetupWindow) {
        // A window that exists is left as it is, so repeating the command makes no second one. The
        // new window works on the open device, and teardown closes it before the device goes.
        mAudioSetupWindow =
            std::make_unique<DJuceAudioSetupWindow>(*mGraph.device, mWindow.get(), *this, mUseFloat, mDrumStreaming);
    }
}

void DPivaneApp::OnSelectTempPath(const DMessagePtr&)
{
    std::string folder;
    const bool chosen =
        DFileDialog::ChooseFolder("Select Record Path", TempPathBaseOf(GetTempFolder()), folder, mWindow.get());
    mSteps.SetBusy(false);
    if (!chosen)
        return;

    DebugLog("APPLICATION: TempPath set to %s\n", folder);
    // The call must stay on the left of the ||, because it fills wasReset, which is read on the
    // right. Either a true result or a reset counts as a change.
    if (bool wasReset = false; SetTempFolderPreference(folder, wasReset) || wasReset)
        mSteps.ShowNotice("Record Path Changed", "New Record Path Settings will take effect next time Fretgrove is launched.");
    else
        mSteps.ShowNotice("Record Path Not Changed", "Fretgrove cannot set Record Path Settings, Settings unchanged.");
}

void DPivaneApp::OnSetUseFloat(const DMessagePtr& message)
{
    const auto bits = message->FindInt64(kKeyBitDepth);
    if (!bits)
        return;
    // A depth of 32 selects float and 16 selects integer. Any other depth, such as 24, keeps the
    // current choice, which is then logged and stored again.
    if (*bits == kFloatBits || *bits == kIntegerBits)
        mUseFloat = *bits == kFloatBits;
    DebugLog("APPLICATION: UseFloat set to %s\n", mUseFloat ? "1" : "0");
    StoreSwitch(kPrefUseFloat, mUseFloat);
}

void DPivaneApp::OnSetDrumStreaming(const DMessagePtr& message)
{
    const auto value = message->FindInt64(kKeyShouldDrumStream);
    if (!value)
        return;
    // Only 1 turns streaming on; 0, 2 or -1 turn it off.
    mDrumStreaming = *value == 1;
    DebugLog("APPLICATION: ShouldStreamDrums set to %s\n", mDrumStreaming ? "1" : "0");
    StoreSwitch(kPrefShouldDrumStream, mDrumStreaming);
}

// The amp.

void DPivaneApp::OnAmp(const DMessagePtr& message)
{
    if (!mGraph.amp || !mGraph.switcher || !mWindow)
        return;
    if (mRun.launching || mSong.phase.IsLoading())
        return mSteps.RetryOnNextTick(message);

    const bool isMonitoring = mInputMonitor.Equals(kSwitchOn);
    try {
        // Hiding works whether or not the input is monitored, but showing needs monitoring on.
        // With it off and no hide key, the editor is left alone.
        if (message->Has(kKeyHide))
            mGraph.amp->HideEditor(mWindow.get());
        else if (isMonitoring)
            mGraph.amp->ShowEditor(mWindow.get());
    } catch (const std::exception&) {
        // The amp sounds just as well without its editor.
        DException::Log(DException::FromCurrent());
    }
    // This stands outside the try, so the amp is told to unload even when hiding the editor threw.
    if (!isMonitoring)
        SendMessage(mGraph.amp.get(), MakeMessage(kMsgValueChanged, {{kKeyUnloadCurrent, kRemoteUnloadCurrent}}));
}

// The tour and the help.

void DPivaneApp::OnStartTour(const DMessagePtr& message)
{
    // Posted before the check for a running tour, so asking again while one is open goes back to
    // the first riff without starting a second tour.
    mGraph.switcher->PostSelectRiff(mGraph.switcher->FindRiffByName(kFirstRiff));
    if (mTour)
        return;
    mTour = std::make_unique<DPivaneWalkThrough>(*mWindow);
    AddChild(*mTour);
    // The key's value is not read: its presence alone asks for the device step.
    mTour->Start(message->Has(kKeyShowDeviceStep));
}

void DPivaneApp::OnEndTour(const DMessagePtr&)
{
    if (!mTour)
        return;
    // The child link is removed while the tour still exists; the reset destroys the tour, so it
    // comes last.
    RemoveChild(mTour.get());
    mTour->Detach();
    mTour.reset();
}

void DPivaneApp::OnHelp(const DMessagePtr&)
{
    OpenHelp({});
}

void DPivaneApp::OpenHelp(const std::string& topic)
{
    OpenURLInBrowser(HelpAddress(topic));
}

} // namespace marrowfen
