// Connections coming and going: the ping at launch, the Jamlace session's connections and their loss, and the
// synchronisation of a shared song.

#include "app/DConnections.h"

#include "app/DJobs.h"
#include "app/DPivaneApp.h"
#include "app/DSongSession.h"
#include "app/DWorkFolder.h"
#include "collaboration/CollaborationMessages.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "network/DNetworkLooper.h"
#include "network/NetworkMessages.h"
#include "riffs/DCollaboration.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/WindowingMessages.h"

#include <utility>

namespace marrowfen {

namespace {

/// On a line slower than this the launch notice is not worth the wait.
constexpr int64_t kSlowestPingMicroseconds = 7'000'000;
/// The last of the progress is not downloading.
constexpr float kDownloadedPercent = 96.9f;
/// Joining a shared song keeps the window busy in the name of its load.
constexpr char kSource[] = "LoadLinkSong";

} // namespace

// A unique_ptr cannot be copied, so the window is reached through the application's own holder,
// which must outlive this object. The window may be absent at the time of a call.
DConnections::DConnections(DApplication& app, DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph,
                           const DRunState& run, DSongState& song, DSongSession& session, DStringNode& songName,
                           const std::unique_ptr<DPivaneWindow>& window, DCollaborationTrackerClient* const& tracker,
                           Calls calls)
    : mApp(app),
      mSteps(steps),
      mJobs(jobs),
      mPoster(poster),
      mGraph(graph),
      mRun(run),
      mSong(song),
      mSession(session),
      mSongName(songName),
      mWindow(window),
      mTracker(tracker),
      mCalls(std::move(calls))
{
}

DConnections::~DConnections() = default;

void DConnections::OnStartPing(const DMessagePtr&)
{
    // A ping already under way is left to finish, and a second request is ignored.
    if (mPing)
        return;
    // The application is made an observer before the connection is started, so that the outcome
    // cannot arrive with nobody listening.
    mPing = std::make_unique<DNetworkLooper>("ping", &mApp);
    mApp.AddChild(*mPing);
    mPing->AddObserver(&mApp);
    mPing->Run();
    const Endpoint web = WebEndpoint();
    mPing->StartConnect(web.host, web.port);
}

void DConnections::ClosePing()
{
    if (!mPing)
        return;
    // The order matters: the connection is closed and its thread ended before the node is detached
    // and destroyed.
    mPing->Disconnect(false);
    mPing->StopAndJoin();
    mPing->Detach(false);
    mPing.reset();
}

void DConnections::OnConnected(const DMessagePtr& message)
{
    // Worked out before ClosePing, which destroys the ping whose path is compared here, and kept
    // for the test further down.
    const bool isPing = mPing && message->StringOr(kKeyConnectionPath) == mPing->Path();
    if (isPing) {
        ClosePing();
        const int64_t connectTime = message->Int64Or(kKeyConnectTime, 0);
        // A missing time reads as 0 and brings no notice. A connection made in 2500000
        // microseconds, or 2.5 seconds, asks for it; one of exactly 7 seconds does not.
        if (connectTime != 0 && connectTime < kSlowestPingMicroseconds)
            mPoster.PostJob(mApp, &DPivaneApp::RemoteLaunchNotice,
                            MakeMessage(kMsgData, {{kKeyHadLeftovers, mRun.hasLeftovers.load()}}));
    }
    if (isPing || mRun.launching)
        mSteps.PostNotBusy("clientconnected");
    if (mRun.launching)
        mCalls.endLaunch();
    mSteps.AllowClosing();
}

void DConnections::OnConnectionLost(const DMessagePtr& message)
{
    mSteps.Send(mWindow.get(), MakeMessage(kMsgCancelDrag));
    // A message that names no client only cancels the drag.
    if (!message->Has(kKeyNetworkClient))
        return;
    mSong.phase.DropLoad();

    if (IsSessionsConnection(message->GetNode(kKeyNetworkClient)))
        OnSessionLost(message->Int32Or(kKeyNetworkError, 0), message->StringOr(kKeyNetworkRefusal));
    // The launch ends here as well as in OnConnected, so the program gets past it whether or not
    // the line came up.
    if (mRun.launching) {
        mCalls.endLaunch();
        mSteps.PostNotBusy("clientdisconnected");
    }
    mSteps.AllowClosing();
}

bool DConnections::IsSessionsConnection(const DNode* client) const
{
    // The null test comes first because there may be no bridge, and a null client would then equal
    // the null bridge and pass for the session's.
    return client &&
           (client == &mApp || client == DRiffBridge::Current() || (mTracker && client == mTracker->Connection()));
}

void DConnections::OnSessionLost(int32_t error, const std::string& refusal)
{
    DebugLog("DISCONNECTING WITH ERROR status: %d\n", error);
    DRiffBridge* bridge = DRiffBridge::Current();
    // Without a shared song, the list shows the user's own riffs.
    if (bridge && mWindow)
        mWindow->SendMessageTo(kPathRiffList, MakeMessage(kMsgValueChanged, {{kKeyClearAll, kKeyClearAll}}));

    mSteps.SetBusy(false);
    // The exchange stands last, so the mark is set only when there is a tracker that is not
    // already quitting. The first such loss goes on; later ones find the mark set, as this method
    // does not clear it, and merely take back the status.
    if (!mTracker || mTracker->IsQuitting() || mLostSessionGivenUp.exchange(true))
        return mSteps.PopStatus();

    // Noted before the logout, because the choice below depends on the state at the moment of the
    // loss.
    const bool wasLoggedIn = mTracker->IsAuthenticated();
    // A loss reported because of the logout or the disconnection below turns back at the check
    // above while this is set.
    mTracker->SetQuitting(true);
    if (wasLoggedIn)
        mTracker->Logout();
    if (bridge && bridge->IsConnected())
        bridge->Disconnect(false);

    // With neither a bridge nor a login there was no session to leave, so clearing the status is
    // enough.
    if (bridge || wasLoggedIn)
        LeaveLostSession(bridge != nullptr, refusal);
    else
        mSteps.ClearStatus();
    // While this is set the program refuses to quit.
    mTracker->SetQuitting(false);
}

void DConnections::LeaveLostSession(bool hadSharedSong, const std::string& refusal)
{
    mSteps.StopTransports();
    // An empty refusal means that no reason was given, and the loss is put down to the connection.
    if (refusal.empty())
        mSteps.ShowNotice("Cannot reach server", "Could not connect to server. Check your internet connection.");
    else
        mSteps.ShowNotice("Session ended", refusal + "\n\nThe session has ended.");
    // A shared song is on its server, and what is not will be set aside. Work of the user's own exists nowhere else.
    if (!hadSharedSong && mSong.modified)
        return mSteps.ClearStatus();

    // Reached with a shared song, changed or not, and with an unchanged song of the user's own.
    // The state is set before the job is posted, so that the job finds it however soon it starts.
    mSong.saveSuppressed = true;
    mSong.phase.Enter(DSongPhase::Replacing);
    mCalls.clearModified();
    mPoster.PostLockedJob(&DPivaneApp::RemoteNewSong, MakeMessage(kMsgData, {{kKeyCleanUpCaches, 1}}), "New Song");
}

void DConnections::OnMusicianJoined(const DMessagePtr& message)
{
    const auto musician = message->FindString(kKeyMusician);
    if (!musician)
        return;
    // Without a tracker nobody counts as the user, and the name is shown.
    const bool isUser = mTracker && *musician == mTracker->UserName();
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.SendToSelf(
        MakeMessage(kMsgPushStatus, {{kKeyStatus, isUser ? "ADJUSTING SETTINGS..." : *musician + " has entered"}}));
}

void DConnections::OnOpenSongLink(const DMessagePtr& message)
{
    const auto address = message->FindString(kKeySongLink);
    if (!address)
        return;
    // Asked first: a song that stays open must keep its mark of unsaved changes.
    if (mJobs.IsDrumLoaderBusy())
        return mSteps.PushStatus("ACTION CANCELLED, WAITING FOR DRUMMERS...");
    mSteps.StopTransports();
    if (!mCalls.askToSaveIfDirty(false))
        return;

    // Only now is the old song given up; each return above leaves its mark of changes alone.
    mCalls.clearModified();
    mSteps.SetBusy(true);
    mJobs.StartLoaders();
    // The link is added to a copy, as other holders of the received message would see the change
    // too.
    const auto request = std::make_shared<DMessage>(*message);
    request->SetString(kKeyLinkAddress, *address);
    mPoster.PostJob(&DPivaneApp::RemoteOpenLinkSong, request);
}

// Takes the steps of a synchronisation as they are announced. Awaiting the screens leads to
// FinishSynchronising, and the end starts audio and then completes the song in a locked job.
// Progress only changes the status, and without a percentage it does nothing: 42.3 shows 42%,
// while 97 already reads as synchronizing.
void DConnections::SyncStepAnnounced(const std::string& step, const DMessagePtr& notice)
{
    if (step == kSyncAwaitsScreens) {
        FinishSynchronising();
    } else if (step == kSyncEnded) {
        mSteps.Send(mGraph.switcher.get(), MakeCommand(kCmdUpdateLeadInList));
        mCalls.startAudio();
        mPoster.PostLockedJob([this](DPivaneApp&, const DMessagePtr&) { CompleteSharedSong(); }, MakeMessage(),
                              "Complete Song");
    } else if (const auto percent = notice->FindFloat(kKeyBatchPercent); percent && step == kSyncProgressed) {
        mSteps.PushStatus(*percent >= kDownloadedPercent ? "SYNCHRONIZING..."
                                                         : Format("DOWNLOADING AUDIO FILES... %2.0f%%", *percent));
    }
}

/// The song is whole once its drummers have loaded too.
void DConnections::FinishSynchronising()
{
    // May run many times, once per tick while the drummers load. The bridge is looked up afresh
    // each time, since the connection can go in between.
    mSteps.SetBusy(true);
    DRiffBridge* bridge = DRiffBridge::Connected();
    if (!bridge) {
        mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
        mSteps.PostNotBusy("end_sync_ui_error");
    } else if (mJobs.IsDrumLoaderBusy()) {
        // Trying again by message, not waiting here, leaves the thread free meanwhile.
        mSteps.RetryOnNextTick(MakeFunctionMessage([this] { FinishSynchronising(); }));
    } else if (bridge->IsSynchronising()) {
        bridge->EndSync();
    } else if (mTracker) {
        mTracker->Logout();
    }
}

// Opening a shared song.

bool DConnections::JoinSharedSong(const std::string& songName)
{
    // The tracker and the bridge must both exist, as neither is tested. A reply that is no answer
    // is only logged here; the status and the connection decide below.
    const DMessagePtr place = mTracker->OpenSong(MakeMessage(kMsgRemoteCall, {{kKeySongName, songName}}));
    if (!DNetworkLooper::IsAnswer(place))
        DebugLog("LOADING LINK SONG: DISCONNECTED\n");

    DRiffBridge& bridge = *DRiffBridge::Current();
    const int port = place->Int32Or("port", 0);
    // The status is tested first, so that no connection is tried after an error. Connect returns 0
    // on success.
    if (place->StringOr(kKeyCallStatus) == kStatusError || bridge.Connect(place->StringOr(kKeyServer), port) != 0)
        return false;
    const Credentials account = mTracker->Account();
    // The bridge is already connected here, so a failed login has to close it again.
    if (!bridge.Login(account.userName, account.password, mApp.GetProductName())) {
        bridge.Disconnect(false);
        return false;
    }

    DebugLog("LOADING LINK SONG: %s\n", songName);
    // Up to this point a failure leaves the open song's name and its saving as they were.
    mSong.saveSuppressed = true;
    mSongName.SetValue(songName);
    bridge.SetRootPath(mSession.WorkFolder().Path());
    // Whatever an earlier session's working copy left there would be taken for this one's after a crash.
    DWorkFolder::OfSharedSong(mSession.TempFolder(), songName).RemoveSongAndRiffFiles();
    mSteps.PushStatus("LOADING JAMLACE SONG...");
    // Sent first, since a small song may be there, and the window free again, before this job has ended.
    mSteps.SendToSelf(MakeMessage(kMsgLockWindow, {{kKeySource, kSource}}));
    if (bridge.BeginSync(songName, FirstBytes(place->StringOr(kKeyTitle), kLongestName)))
        mCalls.updateWindowTitle();
    DebugLog("LOADING LINK SONG: OPENING SESSION\n");
    return true;
}

std::shared_ptr<DRiffBay> DConnections::MakeSharedRiff(const std::string& name, const DMessagePtr& values)
{
    // The folder is made and the values are checked against the riff's own path before the riff
    // itself is created. Only the riff with the song layers' name gets true as its last argument.
    const std::string folder = mSession.WorkFolder().RiffFolder(name);
    DPath::CreateFolder(folder);
    mCalls.validateRiffSettings(values, DPivaneApp::RiffPathOf(name));
    return mCalls.makeRiff(name, folder, name == kSongLayersRiffName);
}

void DConnections::CompleteSharedSong()
{
    // This runs as a job posted earlier, and the session may have ended by the time it starts.
    if (!DPivaneApp::IsSessionConnected())
        return;
    // Only what is lacking is made: the riff for the song's layers if there is none, and a first
    // riff if the switcher counts none. A song that has both is left unchanged.
    if (!mGraph.switcher->GetSongLayersRiff())
        mCalls.createSongLayersRiff();
    if (mGraph.switcher->GetRiffCount() == 0)
        mCalls.newRiff(MakeMessage());
}

} // namespace marrowfen
