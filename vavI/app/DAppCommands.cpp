// The user's commands. Each decides whether it may run now, and leaves the work to a job.

#include "app/DAppCommands.h"

#include "app/DPivaneApp.h"
#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/DebugLog.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/PathNames.h"
#include "network/ServiceAddresses.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kPathSelectedView[] = "winvu.pivanemainview.riffrecorder.LayerView.SelectedView";
constexpr char kDrumSessionExtension[] = ".mrd";
constexpr char kCannotOpenSong[] = "Cannot Open Song";
constexpr char kSessionKeepsSong[] = "Cannot Open a Song. A Jamlace Session is active. Please Logout.";
constexpr char kKeyShowDeviceStep[] = "showasio";
constexpr char kFirstRiff[] = "riff1";
constexpr int64_t kFloatBits = 32;
constexpr int64_t kIntegerBits = 16;

std::string NotASong(const std::string& path)
{
    const std::string name = FileNameOf(path);
    if (path.ends_with(kRiffFileExtension))
        return name + " is a riff, not a song. To add it to a song, click Import beside the riffs.";
    return name + " is not a Fretgrove song.";
}

void StoreSwitch(const char* preference, bool on)
{
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{preference, on}}));
}

} // namespace

std::string HelpAddress(const std::string& topic)
{
    for (const std::string& folder : {DPath::ApplicationFolder(), DPath::ResourcesFolder()})
        if (DPath::Exists(folder + "help"))
            return "file://" + folder + "help/index.html";
    return UserGuideUrl() + topic;
}

DAppCommands::DAppCommands(DPivaneApp& app, DAppSteps& steps, DJobs& jobs, DAudioGraph& graph, DRunState& run,
                           DSongState& song, const std::unique_ptr<DPivaneWindow>& window)
    : mApp(app), mSteps(steps), mJobs(jobs), mGraph(graph), mRun(run), mSong(song), mWindow(window)
{
}

bool DAppCommands::RefusesCommand(const DMessagePtr& message)
{
    if (mRun.quitting || mSong.phase.Get() == DSongPhase::Opening) {
        DebugTrace(mRun.quitting ? "APPLICATION: COMMAND DISMISSED TEARDOWN"
                                 : "APPLICATION: COMMAND DISMISSED OPENING SONG");
        return true;
    }

    const DRiffBridge* bridge = DRiffBridge::Connected();
    if (!bridge || !(bridge->IsSynchronising() || bridge->IsApplyingServerChanges()))
        return false;
    mApp.ClearBrickLoading(message);
    mApp.SendMessage(mWindow.get(), MakeMessage(kMsgCancelDrag));
    return true;
}
// Steps that several commands take.

bool DAppCommands::DeferWhileDrumsLoad(const DMessagePtr& message)
{
    if (!mJobs.IsDrumLoaderBusy())
        return false;
    mSteps.RetryOnNextTick(message);
    return true;
}

void DAppCommands::TellTour(const DMessagePtr& message)
{
    mApp.SendMessage(mApp.mTour.get(), message);
}

void DAppCommands::ShowLayersPage()
{
    if (DNode* selection = mWindow ? mWindow->FindNode(kPathSelectedView) : nullptr)
        mApp.SendMessage(selection, MakeMessage(kMsgReadState, {{selection->Path(), kLayersTab}}));
}

// Riffs.

void DAppCommands::OnNewRiff(const DMessagePtr& message)
{
    if (!mApp.CheckCreatorAccount())
        return mApp.ClearBrickLoading(message);
    mSteps.StopTransports();
    mApp.PostLockedJob(&DPivaneApp::NewRiff, message, "New Riff");
    TellTour(message);
}

void DAppCommands::OnOpenRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message) || !mApp.CheckCreatorAccount())
        return;
    mSteps.StopTransports();
    if (const DRiffBridge* bridge = DRiffBridge::Connected(); bridge && bridge->MusicianCount() > 1)
        return mSteps.ShowNotice("Cannot import", "You must be the only musician logged in to import.");

    mApp.LeaveTrackerIfIdle();
    ShowLayersPage();
    mSteps.SetBusy(true);
    mApp.PostJob(&DPivaneApp::OpenRiff, message);
}

void DAppCommands::OnSaveRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mApp.PostJob(&DPivaneApp::RemoteSaveRiff, message);
}

void DAppCommands::OnCopyRiff(const DMessagePtr& message)
{
    if (!mApp.CheckCreatorAccount()) {
        mApp.ClearBrickLoading(message);
        return mApp.ClearStatus();
    }
    mSteps.StopTransports();
    mApp.PostLockedJob(&DPivaneApp::CopyRiff, message, "Duplicate Riff");
    TellTour(message);
}

void DAppCommands::OnDeleteRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.StopTransports();
    mApp.PostLockedJob(&DPivaneApp::DeleteRiff, message, "Delete Riff");
}

// Layers.

void DAppCommands::OnDeleteAllLayers(const DMessagePtr& message)
{
    DNode* riff = message->GetNode(kKeyTarget);
    if (!riff)
        return;
    // The riff releases the window when its layers have gone.
    mSteps.SetBusy(true);
    mApp.SendMessage(riff, message);
    mApp.MarkModified(mApp.Path());
}

void DAppCommands::OnDuplicateLayer(const DMessagePtr& message)
{
    if (mJobs.IsDrumLoaderBusy())
        mSteps.ShowNotice("Cannot Duplicate Layer", "Cannot Delete a Layer while loading an Stickwell.");
    else
        mApp.PostLockedJob(&DPivaneApp::DuplicateLayer, message, "Duplicate Layer");
}

void DAppCommands::OnLayerLimit(const DMessagePtr&)
{
    if (mSong.phase.IsLoading())
        return;
    mSteps.StopTransports();
    const bool isLeavingSession = mApp.mTracker && mApp.mTracker->IsAuthenticated() && mApp.mTracker->IsQuitting();
    if (!isLeavingSession)
        mSteps.ShowNotice("Layer Limit Reached", "You have reached the layer limit for this riff.");
}
// The song.

void DAppCommands::OnNewSong(const DMessagePtr&)
{
    mSteps.StopTransports();
    if (DRiffBridge::Connected())
        return mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    if (!mApp.AskToSaveIfDirty(/*tearingDown=*/false))
        return;

    ShowLayersPage();
    mApp.LeaveTrackerIfIdle();
    mApp.StartLoaders();
    // The window stays busy until the new song has loaded, which is well after this job.
    mSteps.SetBusy(true);
    mApp.PostJob(&DPivaneApp::RemoteNewSong);
}

void DAppCommands::OnOpenSong(const DMessagePtr& message)
{
    if (message->Has(kKeyDelayedOpen))
        return StartLoad(message);

    ShowLayersPage();
    mApp.LeaveTrackerIfIdle();
    const std::string path = message->StringOr(kKeyPath);
    const bool isDrumSession = path.ends_with(kDrumSessionExtension);
    const bool isBusy = mWindow && mWindow->IsBusy();

    if (DRiffBridge::Connected()) {
        if (!isBusy && isDrumSession)
            mSteps.ShowNotice("Cannot Install an Stickwell",
                              "Cannot Install an Stickwell. A Jamlace Session is active. Please Logout.");
        else if (!isBusy)
            mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    } else if (isDrumSession) {
        if (!mSong.phase.IsLoading())
            mApp.InstallDrumSession(path);
    } else if (!path.empty() && !path.ends_with(kSongExtension)) {
        // Without a path the musician is asked for a song; with another kind of file, that would only puzzle them.
        mSteps.ShowNotice(kCannotOpenSong, NotASong(path));
    } else if (!mRun.launchSongChosen && path.ends_with(kSongExtension)) {
        ChooseStartupSong(path);
    } else if (!mSong.phase.IsLoading() && !isBusy) {
        StartOpen(message);
    }
}

void DAppCommands::ChooseStartupSong(const std::string& path)
{
    if (DPath::Exists(path)) {
        DebugLog("APPLICATION: Setting %s as startup song.\n", path);
        mRun.startupSong.Set(path);
    }
    mRun.launchSongChosen = true;
}

void DAppCommands::StartOpen(const DMessagePtr& message)
{
    mSteps.StopTransports();
    if (!mApp.AskToSaveIfDirty(/*tearingDown=*/false))
        return;
    mSteps.SetBusy(true);
    mApp.StartLoaders();
    mApp.PostJob(&DPivaneApp::OpenSong, message);
}

void DAppCommands::StartLoad(const DMessagePtr& message)
{
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mApp.StartLoaders();
    mSong.phase.Enter(DSongPhase::Opening);
    mApp.PostJob(message->Has(kKeyOpenLink) ? &DPivaneApp::LoadLinkSong : &DPivaneApp::LoadSong, message);
}

void DAppCommands::OnSongFailed(const DMessagePtr& message)
{
    mApp.SendMessage(mWindow.get(), MakeMessage(kMsgCancelDrag));
    if (const auto reason = message->FindString(kKeyReason))
        mSteps.ShowNotice(kCannotOpenSong,
                          "Cannot Open this Song. The Song format cannot be read or written.\n\n" + *reason);
    mApp.ClearModified();
    if (!message->Has(kKeySongIsReplaced))
        mSteps.SendToSelf(MakeCommand(kCmdNewSong));
}

// Saving and mixing.

void DAppCommands::OnSaveSong(const DMessagePtr& message)
{
    if (!MaySaveSong() || !(mSong.modified || mSong.saveSuppressed))
        return;
    mSteps.StopTransports();
    mApp.PostLockedJob(&DPivaneApp::SaveSong, MakeMessage(), "Save Song");
    TellTour(message);
}

void DAppCommands::OnSaveSongAs(const DMessagePtr&)
{
    if (!MaySaveSong())
        return;
    mSteps.StopTransports();
    mApp.PostLockedJob(&DPivaneApp::SaveSongAs, MakeMessage(), "Save Song As");
}

bool DAppCommands::MaySaveSong()
{
    if (mJobs.IsDrumLoaderBusy()) {
        mSteps.ShowNotice("Cannot Save Song", "Cannot Save a Song while loading an Stickwell.");
        return false;
    }
    if (mSong.saveSuppressed &&
        !mSteps.AskYesOrNo(
            "Disconnect and Save Locally?",
            "Jamlace songs are continuously saved to the server.\nIf you save the song locally, you will be "
            "disconnected.\nDo you want to save a copy locally?")) {
        mApp.PopStatus();
        return false;
    }
    // A save of the working copy is no reason to refuse: the musician who stops and saves at once always meets one.
    return mSong.phase.Get() != DSongPhase::SavingFile;
}

void DAppCommands::OnMixSong(const DMessagePtr& message)
{
    if (mSteps.SongLength() == 0)
        return mSteps.ShowNotice("Nothing To Mix",
                                 "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mApp.PostJob(&DPivaneApp::MixDownSong);
    TellTour(message);
}

// The Jamlace session. The tracker client does the logging in and out, and tells us.

void DAppCommands::OnLogin(const DMessagePtr&)
{
    mApp.mLostSessionGivenUp = false;
    mSteps.StopTransports();
}

void DAppCommands::OnLogout(const DMessagePtr& message)
{
    // An open that was asked for goes on.
    mSong.phase.Leave(DSongPhase::Replacing);
    mSong.phase.Leave(DSongPhase::Loading);
    mApp.ClearStatus();
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->ClearSynchronising();
    mSteps.StopTransports();
    if (message->Has(kKeyDelayed))
        return mApp.PushStatus("LOGGING OUT...");

    mApp.mLostSessionGivenUp = false;
    if (!mSong.saveSuppressed)
        return mSteps.PostNotBusy("logout");
    mApp.ClearModified();
    mApp.PostLockedJob(&DPivaneApp::RemoteNewSong, MakeMessage(), "New Song");
}
// The audio set-up.

void DAppCommands::OnAudioSetup(const DMessagePtr&)
{
    mSteps.StopTransports();
    if (!mGraph.device) {
        AskToLaunchBrowser("You don't have a supported audio device connected.  Connect one, close any program that is "
                           "holding it, and start Fretgrove again.  Would you like to read the user guide for more "
                           "information?",
                           HelpAddress("/Aggregating_Separate_Devices"), mWindow.get());
    } else if (!mApp.mAudioSetupWindow) {
        mApp.mAudioSetupWindow = std::make_unique<DJuceAudioSetupWindow>(*mGraph.device, mWindow.get(), mApp,
                                                                         mApp.mUseFloat, mApp.mDrumStreaming);
    }
}

void DAppCommands::OnSelectTempPath(const DMessagePtr&)
{
    std::string folder;
    const bool chosen =
        DFileDialog::ChooseFolder("Select Record Path", TempPathBaseOf(GetTempFolder()), folder, mWindow.get());
    mSteps.SetBusy(false);
    if (!chosen)
        return;

    DebugLog("APPLICATION: TempPath set to %s\n", folder);
    if (bool wasReset = false; SetTempFolderPreference(folder, wasReset) || wasReset)
        mSteps.ShowNotice("Record Path Changed",
                          "New Record Path Settings will take effect next time Fretgrove is launched.");
    else
        mSteps.ShowNotice("Record Path Not Changed", "Fretgrove cannot set Record Path Settings, Settings unchanged.");
}

void DAppCommands::OnSetUseFloat(const DMessagePtr& message)
{
    const auto bits = message->FindInt64(kKeyBitDepth);
    if (!bits)
        return;
    if (*bits == kFloatBits || *bits == kIntegerBits)
        mApp.mUseFloat = *bits == kFloatBits;
    DebugLog("APPLICATION: UseFloat set to %s\n", mApp.mUseFloat ? "1" : "0");
    StoreSwitch(kPrefUseFloat, mApp.mUseFloat);
}

void DAppCommands::OnSetDrumStreaming(const DMessagePtr& message)
{
    const auto value = message->FindInt64(kKeyShouldDrumStream);
    if (!value)
        return;
    mApp.mDrumStreaming = *value == 1;
    DebugLog("APPLICATION: ShouldStreamDrums set to %s\n", mApp.mDrumStreaming ? "1" : "0");
    StoreSwitch(kPrefShouldDrumStream, mApp.mDrumStreaming);
}

// The amp.

void DAppCommands::OnAmp(const DMessagePtr& message)
{
    if (!mGraph.amp || !mGraph.switcher || !mWindow)
        return;
    if (mRun.launching || mSong.phase.IsLoading())
        return mSteps.RetryOnNextTick(message);

    const bool isMonitoring = mApp.mInputMonitor.Equals(kSwitchOn);
    try {
        if (message->Has(kKeyHide))
            mGraph.amp->HideEditor(mWindow.get());
        else if (isMonitoring)
            mGraph.amp->ShowEditor(mWindow.get());
    } catch (const std::exception&) {
        // The amp sounds just as well without its editor.
        DException::Log(DException::FromCurrent());
    }
    if (!isMonitoring)
        mApp.SendMessage(mGraph.amp.get(), MakeMessage(kMsgValueChanged, {{kKeyUnloadCurrent, kRemoteUnloadCurrent}}));
}

// The tour and the help.

void DAppCommands::OnStartTour(const DMessagePtr& message)
{
    mGraph.switcher->PostSelectRiff(mGraph.switcher->FindRiffByName(kFirstRiff));
    if (mApp.mTour)
        return;
    mApp.mTour = std::make_unique<DPivaneWalkThrough>(*mWindow);
    mApp.AddChild(*mApp.mTour);
    mApp.mTour->Start(message->Has(kKeyShowDeviceStep));
}

void DAppCommands::OnEndTour(const DMessagePtr&)
{
    if (!mApp.mTour)
        return;
    mApp.RemoveChild(mApp.mTour.get());
    mApp.mTour->Detach();
    mApp.mTour.reset();
}

void DAppCommands::OnHelp(const DMessagePtr&)
{
    mApp.OpenHelp({});
}

// Publishing.

void DAppCommands::OnSongbeam(const DMessagePtr& message)
{
    // One publication at a time: the command may come again while a dialog of the first is up.
    if (mApp.mSongbeam.IsPublishing() || mApp.mRendering.IsRendering())
        return;
    mSteps.StopTransports();
    if (mSteps.SongLength() == 0) {
        DebugLog("APPLICATION: no song list\n");
        mSteps.ShowNotice("Nothing To Mix", "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
        return TellTour(message);
    }
    if (!mApp.StartPublishingClient())
        return mApp.mSongbeam.GiveUp("SONGBEAMER CANNOT CONNECT");
    if (mApp.mSongbeam.Begin())
        TellTour(message);
}

} // namespace marrowfen
