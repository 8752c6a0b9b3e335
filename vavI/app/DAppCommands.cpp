// The user's commands. Each decides whether it may run now, and leaves the work to a job.

#include "app/DAppCommands.h"

#include "app/DConnections.h"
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
#include "foundation/parameters/DControlStringNode.h"
#include "network/ServiceAddresses.h"
#include "network/ServiceSettings.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/dialogs/DFileDialog.h"

#include <utility>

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

// A help folder beside the application wins over one in the resources, and either wins over the
// online guide. The local help opens at its index and drops the topic. Online, the topic is
// appended as it is, so it brings its own slash, as "/Aggregating_Separate_Devices" does.
std::string HelpAddress(const std::string& topic)
{
    for (const std::string& folder : {DPath::ApplicationFolder(), DPath::ResourcesFolder()})
        if (DPath::Exists(folder + "help"))
            return "file://" + folder + "help/index.html";
    return UserGuideUrl() + topic;
}

DAppCommands::DAppCommands(DApplication& app, DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph,
                           DAudioDeviceOwner& audio, DRunState& run, DSongState& song, DConnections& connections,
                           DSongbeam& songbeam, const DRendering& rendering, const DStringNode& inputMonitor,
                           DCollaborationTrackerClient* const& tracker, Windows windows, Switches switches, Calls calls)
    : mApp(app),
      mSteps(steps),
      mJobs(jobs),
      mPoster(poster),
      mGraph(graph),
      mAudio(audio),
      mRun(run),
      mSong(song),
      mConnections(connections),
      mSongbeam(songbeam),
      mRendering(rendering),
      mInputMonitor(inputMonitor),
      mTracker(tracker),
      mWindow(windows.main),
      mTour(windows.tour),
      mAudioSetupWindow(windows.audioSetup),
      mSwitches(switches),
      mCalls(std::move(calls))
{
}

// True means that the command must be dropped. While quitting or opening a song it is dropped with
// a trace and nothing else; while a session synchronises or applies server changes, what the
// window began for the command is called off as well.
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
    // No job will follow a refused command, so the loading mark and the drag have to be ended
    // here.
    mCalls.clearBrickLoading(message);
    mSteps.Send(mWindow.get(), MakeMessage(kMsgCancelDrag));
    return true;
}
// Steps that several commands take.

bool DAppCommands::DeferWhileDrumsLoad(const DMessagePtr& message)
{
    // True tells the caller to return at once. The same message then comes back on the next tick
    // and runs the command from its top, so callers ask this before they stop transports or set
    // the window busy.
    if (!mJobs.IsDrumLoaderBusy())
        return false;
    mSteps.RetryOnNextTick(message);
    return true;
}

void DAppCommands::TellTour(const DMessagePtr& message)
{
    mSteps.Send(mTour.get(), message);
}

void DAppCommands::ShowLayersPage()
{
    // Does nothing when there is no window or the view's node cannot be found.
    if (DNode* selection = mWindow ? mWindow->FindNode(kPathSelectedView) : nullptr)
        mSteps.Send(selection, MakeMessage(kMsgReadState, {{selection->Path(), kLayersTab}}));
}

// Riffs.

void DAppCommands::OnNewRiff(const DMessagePtr& message)
{
    if (!mCalls.checkCreatorAccount())
        return mCalls.clearBrickLoading(message);
    mSteps.StopTransports();
    mPoster.PostLockedJob(&DPivaneApp::NewRiff, message, "New Riff");
    // The tour hears of the command once the job is posted, which does not mean that the riff is
    // already there.
    TellTour(message);
}

void DAppCommands::OnOpenRiff(const DMessagePtr& message)
{
    // The drum check stands first so that a deferred command does not repeat the account check on
    // each tick; the account is looked at once the loader is idle.
    if (DeferWhileDrumsLoad(message) || !mCalls.checkCreatorAccount())
        return;
    mSteps.StopTransports();
    // A session does not rule out an import, company does: with a musician count of 1 the riff is
    // opened, with 2 the notice appears. By then the transports have been stopped in either case.
    if (const DRiffBridge* bridge = DRiffBridge::Connected(); bridge && bridge->MusicianCount() > 1)
        return mSteps.ShowNotice("Cannot import", "You must be the only musician logged in to import.");

    mCalls.leaveTrackerIfIdle();
    ShowLayersPage();
    // Set before the job is posted, so that the window is busy by the time the job can run.
    mSteps.SetBusy(true);
    mPoster.PostJob(&DPivaneApp::OpenRiff, message);
}

void DAppCommands::OnSaveRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mPoster.PostJob(&DPivaneApp::RemoteSaveRiff, message);
}

void DAppCommands::OnCopyRiff(const DMessagePtr& message)
{
    // A refusal here also clears the status, which OnNewRiff leaves alone.
    if (!mCalls.checkCreatorAccount()) {
        mCalls.clearBrickLoading(message);
        return mSteps.ClearStatus();
    }
    mSteps.StopTransports();
    mPoster.PostLockedJob(&DPivaneApp::CopyRiff, message, "Duplicate Riff");
    TellTour(message);
}

void DAppCommands::OnDeleteRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.StopTransports();
    mPoster.PostLockedJob(&DPivaneApp::DeleteRiff, message, "Delete Riff");
}

// Layers.

void DAppCommands::OnDeleteAllLayers(const DMessagePtr& message)
{
    // The riff to empty comes with the message; without one the command ends before the window is
    // made busy, as nothing would release it.
    DNode* riff = message->GetNode(kKeyTarget);
    if (!riff)
        return;
    // The riff releases the window when its layers have gone.
    mSteps.SetBusy(true);
    mSteps.Send(riff, message);
    mApp.MarkModified(mApp.Path());
}

void DAppCommands::OnDuplicateLayer(const DMessagePtr& message)
{
    // Refused with a notice, whereas opening, saving or deleting a riff waits for the drum loader
    // and tries again.
    if (mJobs.IsDrumLoaderBusy())
        mSteps.ShowNotice("Cannot Duplicate Layer", "Cannot Delete a Layer while loading an Stickwell.");
    else
        mPoster.PostLockedJob(&DPivaneApp::DuplicateLayer, message, "Duplicate Layer");
}

void DAppCommands::OnLayerLimit(const DMessagePtr&)
{
    // While a song is loading, the limit is passed over without a notice and without stopping the
    // transports.
    if (mSong.phase.IsLoading())
        return;
    mSteps.StopTransports();
    // The notice is held back only when a tracker exists, is authenticated and is quitting.
    // Without a tracker the musician is told.
    const bool isLeavingSession = mTracker && mTracker->IsAuthenticated() && mTracker->IsQuitting();
    if (!isLeavingSession)
        mSteps.ShowNotice("Layer Limit Reached", "You have reached the layer limit for this riff.");
}
// The song.

void DAppCommands::OnNewSong(const DMessagePtr&)
{
    mSteps.StopTransports();
    // Both ways out, the open session and the musician's answer about saving, come before the
    // tracker is left and the loaders are started. A command that ends here has stopped the
    // transports and changed nothing else.
    if (DRiffBridge::Connected())
        return mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    if (!mCalls.askToSaveIfDirty(/*tearingDown=*/false))
        return;

    ShowLayersPage();
    mCalls.leaveTrackerIfIdle();
    mJobs.StartLoaders();
    // The window stays busy until the new song has loaded, which is well after this job.
    mSteps.SetBusy(true);
    mPoster.PostJob(&DPivaneApp::RemoteNewSong);
}

void DAppCommands::OnOpenSong(const DMessagePtr& message)
{
    // A delayed open goes straight to loading, past the checks below for a session, a busy window
    // and unsaved changes.
    if (message->Has(kKeyDelayedOpen))
        return StartLoad(message);

    ShowLayersPage();
    mCalls.leaveTrackerIfIdle();
    const std::string path = message->StringOr(kKeyPath);
    const bool isDrumSession = path.ends_with(kDrumSessionExtension);
    // A missing window counts as not busy, so an open is not held up for want of one.
    const bool isBusy = mWindow && mWindow->IsBusy();

    // The order of the branches matters. A session refuses every path, silently if the window is
    // busy. Then "a.mrd" is installed as a drum session and "a.txt" gets a notice. A song's path
    // during the launch becomes the startup song; later, or with an empty path, it goes to
    // StartOpen, provided that nothing is loading and the window is free.
    if (DRiffBridge::Connected()) {
        if (!isBusy && isDrumSession)
            mSteps.ShowNotice("Cannot Install an Stickwell",
                              "Cannot Install an Stickwell. A Jamlace Session is active. Please Logout.");
        else if (!isBusy)
            mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    } else if (isDrumSession) {
        // During a load the drum session is dropped without a word rather than kept for later.
        if (!mSong.phase.IsLoading())
            mCalls.installDrumSession(path);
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
    // A path that does not exist leaves the startup song as it was, yet the choice still counts as
    // made, so the next open takes the ordinary way.
    if (DPath::Exists(path)) {
        DebugLog("APPLICATION: Setting %s as startup song.\n", path);
        mRun.startupSong.Set(path);
    }
    // Raised after the text is stored, so that a thread which sees the flag also finds the song.
    mRun.launchSongChosen = true;
}

void DAppCommands::StartOpen(const DMessagePtr& message)
{
    mSteps.StopTransports();
    // Asked before the window is made busy, so that a musician who backs out is left with a usable
    // window and no loaders started.
    if (!mCalls.askToSaveIfDirty(/*tearingDown=*/false))
        return;
    mSteps.SetBusy(true);
    mJobs.StartLoaders();
    mPoster.PostJob(&DPivaneApp::OpenSong, message);
}

void DAppCommands::StartLoad(const DMessagePtr& message)
{
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mJobs.StartLoaders();
    // Entered here and not in the job, so that RefusesCommand turns commands away from this moment
    // on, even if the job has to wait its turn.
    mSong.phase.Enter(DSongPhase::Opening);
    mPoster.PostJob(message->Has(kKeyOpenLink) ? &DPivaneApp::LoadLinkSong : &DPivaneApp::LoadSong, message);
}

void DAppCommands::OnSongFailed(const DMessagePtr& message)
{
    mSteps.Send(mWindow.get(), MakeMessage(kMsgCancelDrag));
    // Without a reason the failure is handled in silence, but the clean-up below still runs.
    if (const auto reason = message->FindString(kKeyReason))
        mSteps.ShowNotice(kCannotOpenSong,
                          "Cannot Open this Song. The Song format cannot be read or written.\n\n" + *reason);
    // Must come before the new song is asked for: OnNewSong asks about saving when the song is
    // modified, and the musician would be asked to save a song that failed to open.
    mCalls.clearModified();
    if (!message->Has(kKeySongIsReplaced))
        mSteps.SendToSelf(MakeCommand(kCmdNewSong));
}

// Saving and mixing.

void DAppCommands::OnSaveSong(const DMessagePtr& message)
{
    // A take under way, or one that is still taking in its last round trip, is a change once the stop has ended it.
    if (!MaySaveSong() || !(mSong.modified || mSong.saveSuppressed || mSteps.IsRecording()))
        return;
    mSteps.StopTransports();
    // The job gets an empty message, while the tour gets the command itself.
    mPoster.PostLockedJob(&DPivaneApp::SaveSong, MakeMessage(), "Save Song");
    TellTour(message);
}

void DAppCommands::OnSaveSongAs(const DMessagePtr&)
{
    // Unlike OnSaveSong, this does not ask for a change first, so an unmodified song can be saved
    // under another name.
    if (!MaySaveSong())
        return;
    mSteps.StopTransports();
    mPoster.PostLockedJob(&DPivaneApp::SaveSongAs, MakeMessage(), "Save Song As");
}

// More than a test: it may show a notice or ask a question, so call it once for each command. A
// yes to the question is not lost in OnSaveSong, because a song with saveSuppressed set passes the
// test for changes there too.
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
        mSteps.PopStatus();
        return false;
    }
    // A save of the working copy is no reason to refuse: the musician who stops and saves at once always meets one.
    return mSong.phase.Get() != DSongPhase::SavingFile;
}

void DAppCommands::OnMixSong(const DMessagePtr& message)
{
    // Checked before the window is made busy, since no job would follow to release it.
    if (mSteps.SongLength() == 0)
        return mSteps.ShowNotice("Nothing To Mix",
                                 "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    mPoster.PostJob(&DPivaneApp::MixDownSong);
    TellTour(message);
}

// The Jamlace session. The tracker client does the logging in and out, and tells us.

void DAppCommands::OnLogin(const DMessagePtr&)
{
    mConnections.ForgetLostSession();
    mSteps.StopTransports();
}

void DAppCommands::OnLogout(const DMessagePtr& message)
{
    // An open that was asked for goes on.
    mSong.phase.Leave(DSongPhase::Replacing);
    mSong.phase.Leave(DSongPhase::Loading);
    mSteps.ClearStatus();
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->ClearSynchronising();
    mSteps.StopTransports();
    // With the delayed key this is an announcement: the status is shown and the rest waits for a
    // logout message without the key.
    if (message->Has(kKeyDelayed))
        return mSteps.PushStatus("LOGGING OUT...");

    mConnections.ForgetLostSession();
    // Without saveSuppressed the open song is the musician's own and stays, and the window is
    // merely released. Otherwise it belonged to the session, and an empty song takes its place.
    if (!mSong.saveSuppressed)
        return mSteps.PostNotBusy("logout");
    // The new song is posted directly, past the question in OnNewSong, and the session's song no
    // longer counts as modified.
    mCalls.clearModified();
    mPoster.PostLockedJob(&DPivaneApp::RemoteNewSong, MakeMessage(), "New Song");
}
// The audio set-up.

void DAppCommands::OnAudioSetup(const DMessagePtr&)
{
    mSteps.StopTransports();
    // There may be no device at all, and the set-up window needs a reference to one. In that case
    // the user guide is offered instead. If the window is already up, the command leaves it as it
    // is.
    DJuceAudioBay* device = mAudio.Device();
    if (!device) {
        AskToLaunchBrowser("You don't have a supported audio device connected.  Connect one, close any program that is "
                           "holding it, and start Fretgrove again.  Would you like to read the user guide for more "
                           "information?",
                           HelpAddress("/Aggregating_Separate_Devices"), mWindow.get());
    } else if (!mAudioSetupWindow) {
        mAudioSetupWindow = std::make_unique<DJuceAudioSetupWindow>(*device, mAudio, mWindow.get(), mApp,
                                                                    mSwitches.useFloat, mSwitches.drumStreaming);
    }
}

void DAppCommands::OnSelectTempPath(const DMessagePtr&)
{
    std::string folder;
    const bool chosen =
        DFileDialog::ChooseFolder("Select Record Path", TempPathBaseOf(GetTempFolder()), folder, mWindow.get());
    // Released before the answer is looked at, so that a cancelled dialog does not leave the
    // window busy.
    mSteps.SetBusy(false);
    if (!chosen)
        return;

    DebugLog("APPLICATION: TempPath set to %s\n", folder);
    // The call fills in wasReset before the right-hand side reads it. A failed call that reset the
    // preference therefore still counts as a change, and the musician is told about the next
    // launch.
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
    // 32 turns the switch on and 16 turns it off. Any other depth, such as 24, leaves it as it
    // was, and the old value is logged and stored again.
    if (*bits == kFloatBits || *bits == kIntegerBits)
        mSwitches.useFloat = *bits == kFloatBits;
    DebugLog("APPLICATION: UseFloat set to %s\n", mSwitches.useFloat ? "1" : "0");
    StoreSwitch(kPrefUseFloat, mSwitches.useFloat);
}

void DAppCommands::OnSetDrumStreaming(const DMessagePtr& message)
{
    const auto value = message->FindInt64(kKeyShouldDrumStream);
    if (!value)
        return;
    // Only 1 means on; 0, 2 or any other number turns streaming off. A message without the key
    // returned above and changes nothing.
    mSwitches.drumStreaming = *value == 1;
    DebugLog("APPLICATION: ShouldStreamDrums set to %s\n", mSwitches.drumStreaming ? "1" : "0");
    StoreSwitch(kPrefShouldDrumStream, mSwitches.drumStreaming);
}

// The amp.

void DAppCommands::OnAmp(const DMessagePtr& message)
{
    if (!mGraph.amp || !mGraph.switcher || !mWindow)
        return;
    // The message is put off, not dropped, so an amp that arrives with a loading song is dealt
    // with once the load is over.
    if (mRun.launching || mSong.phase.IsLoading())
        return mSteps.RetryOnNextTick(message);

    const bool isMonitoring = mInputMonitor.Equals(kSwitchOn);
    try {
        // The amp starts again with each device and size, and its editor is shown only when the musician chose it.
        if (message->Has(kKeyHide))
            mGraph.amp->HideEditor(mWindow.get());
        else if (isMonitoring && message->Has(kKeyChosen))
            mGraph.amp->ShowEditor(mWindow.get());
    } catch (const std::exception&) {
        // The amp sounds just as well without its editor.
        DException::Log(DException::FromCurrent());
    }
    // With monitoring on, the amp stays and the editor was all there was to settle. Below,
    // monitoring is off: the amp either gets it switched on or is told to unload.
    if (isMonitoring)
        return;
    // Chosen in the effects' AMP tab, as opposed to one that a preset brings back.
    const auto* editing = dynamic_cast<const DControlStringNode*>(mWindow->EffectEditNode());
    // All three must hold: the amp was chosen, the node being edited is a string node, and it is
    // on. If the cast gives null, or a preset brought the amp back without the chosen key, the amp
    // is unloaded.
    if (message->Has(kKeyChosen) && editing && editing->Equals(kSwitchOn))
        mCalls.monitorForChosenAmp();
    else
        mSteps.Send(mGraph.amp.get(), MakeMessage(kMsgValueChanged, {{kKeyUnloadCurrent, kRemoteUnloadCurrent}}));
}

// The tour and the help.

void DAppCommands::OnStartTour(const DMessagePtr& message)
{
    // Done even when a tour is already up, so a repeated command selects the first riff again but
    // does not restart the tour.
    mGraph.switcher->PostSelectRiff(mGraph.switcher->FindRiffByName(kFirstRiff));
    if (mTour)
        return;
    mTour = std::make_unique<DPivaneWalkThrough>(*mWindow);
    mApp.AddChild(*mTour);
    mTour->Start(message->Has(kKeyShowDeviceStep));
}

void DAppCommands::OnEndTour(const DMessagePtr&)
{
    if (!mTour)
        return;
    // The application was handed a reference to the tour, so the tour leaves the tree before it is
    // destroyed; otherwise the tree would keep a dangling child.
    mApp.RemoveChild(mTour.get());
    mTour->Detach();
    mTour.reset();
}

void DAppCommands::OnHelp(const DMessagePtr&)
{
    mCalls.openHelp({});
}

// Publishing.

void DAppCommands::OnSongbeam(const DMessagePtr& message)
{
    // One publication at a time: the command may come again while a dialog of the first is up. While the server is
    // awaited, the command calls the publication off.
    if (mSongbeam.IsWaitingForServer())
        return mSongbeam.Disconnect();
    // A command that comes during a rendering is dropped without a notice.
    if (mSongbeam.IsPublishing() || mRendering.IsRendering())
        return;
    mSteps.StopTransports();
    // Looked at before the server, so an empty song gets this notice even when no server is set.
    // The tour is told here, but not when the server is missing.
    if (mSteps.SongLength() == 0) {
        DebugLog("APPLICATION: no song list\n");
        mSteps.ShowNotice("Nothing To Mix", "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
        return TellTour(message);
    }
    if (PublishingEndpoint().host.empty()) {
        DebugLog("SONGBEAMER HAS NO SERVER\n");
        return mSteps.ShowNotice("No Publishing Server",
                                 "No Songbeam server is set, and none comes with Fretgrove. Songbeam publishes to a "
                                 "server that you name in Marrowfen/mrf_dev_config.nfo, in your documents folder.");
    }
    // The callback holds its own copy of the message pointer, so it can still be used after this
    // method has returned.
    mSongbeam.Start([this, message] { TellTour(message); });
}

} // namespace marrowfen
