#include "app/DPivaneApp.h"

#include "collaboration/CollaborationMessages.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "network/NetworkMessages.h"
#include "riffs/DCollaboration.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/WindowingMessages.h"

namespace marrowfen {

namespace {

/// On a line slower than this the launch notice is not worth the wait.
constexpr int64_t kSlowestPingMicroseconds = 7'000'000;
/// The last of the progress is not downloading.
constexpr float kDownloadedPercent = 96.9f;

} // namespace

bool DPivaneApp::IsSessionConnected() const
{
    return DCollaboration::Current()->IsConnected();
}

void DPivaneApp::OnStartPing(const DMessagePtr&)
{
    if (mPing)
        return;
    mPing = std::make_unique<DNetworkLooper>("ping", this);
    AddChild(*mPing);
    mPing->AddObserver(this);
    mPing->Run();
    const Endpoint web = WebEndpoint();
    mPing->StartConnect(web.host, web.port);
}

void DPivaneApp::ClosePing()
{
    if (!mPing)
        return;
    mPing->Disconnect(false);
    mPing->StopAndJoin();
    mPing->Detach(false);
    mPing.reset();
}

void DPivaneApp::OnConnected(const DMessagePtr& message)
{
    const bool isPing = mPing && message->StringOr(kKeyConnectionPath) == mPing->Path();
    if (isPing) {
        ClosePing();
        const int64_t connectTime = message->Int64Or(kKeyConnectTime, 0);
        if (connectTime != 0 && connectTime < kSlowestPingMicroseconds)
            PostJob(*this, &DPivaneApp::RemoteLaunchNotice,
                    MakeMessage(kMsgData, {{kKeyHadLeftovers, mRun.hasLeftovers.load()}}));
    }
    if (isPing || mRun.launching)
        mSteps.PostNotBusy("clientconnected");
    if (mRun.launching)
        EndLaunch();
    mSteps.AllowClosing();
}

void DPivaneApp::OnConnectionLost(const DMessagePtr& message)
{
    SendMessage(mWindow.get(), MakeMessage(kMsgCancelDrag));
    if (!message->Has(kKeyNetworkClient))
        return;
    mSong.phase.DropLoad();

    if (IsSessionsConnection(message->GetNode(kKeyNetworkClient)))
        OnSessionLost(message->Int32Or(kKeyNetworkError, 0), message->StringOr(kKeyNetworkRefusal));
    if (mRun.launching) {
        EndLaunch();
        mSteps.PostNotBusy("clientdisconnected");
    }
    mSteps.AllowClosing();
}

/// A collaboration step that fails blames the application itself.
bool DPivaneApp::IsSessionsConnection(const DNode* client) const
{
    return client &&
           (client == this || client == DRiffBridge::Current() || (mTracker && client == mTracker->Connection()));
}

void DPivaneApp::OnSessionLost(int32_t error, const std::string& refusal)
{
    DebugLog("DISCONNECTING WITH ERROR status: %d\n", error);
    DRiffBridge* bridge = DRiffBridge::Current();
    // Without a shared song, the list shows the user's own riffs.
    if (bridge && mWindow)
        mWindow->SendMessageTo(kPathRiffList, MakeMessage(kMsgValueChanged, {{kKeyClearAll, kKeyClearAll}}));

    mSteps.SetBusy(false);
    if (!mTracker || mTracker->IsQuitting() || mSong.leavingSession.exchange(true))
        return PopStatus();

    const bool wasLoggedIn = mTracker->IsAuthenticated();
    mTracker->SetQuitting(true);
    if (wasLoggedIn)
        mTracker->Logout();
    if (bridge && bridge->IsConnected())
        bridge->Disconnect(false);

    if (bridge || wasLoggedIn)
        LeaveLostSession(bridge != nullptr, refusal);
    else
        ClearStatus();
    // While this is set the program refuses to quit.
    mTracker->SetQuitting(false);
}

void DPivaneApp::LeaveLostSession(bool hadSharedSong, const std::string& refusal)
{
    mSteps.StopTransports();
    if (refusal.empty())
        mSteps.ShowNotice("Cannot reach server", "Could not connect to server. Check your internet connection.");
    else
        mSteps.ShowNotice("Session ended", refusal + "\n\nThe session has ended.");
    // A shared song is on its server, and what is not will be set aside. Work of the user's own exists nowhere else.
    if (!hadSharedSong && mSong.modified)
        return ClearStatus();

    mSong.saveSuppressed = true;
    mSong.phase.Enter(DSongPhase::Replacing);
    ClearModified();
    PostLockedJob(&DPivaneApp::RemoteNewSong, MakeMessage(kMsgData, {{kKeyCleanUpCaches, 1}}), "New Song");
}

void DPivaneApp::OnMusicianJoined(const DMessagePtr& message)
{
    const auto musician = message->FindString(kKeyMusician);
    if (!musician)
        return;
    const bool isUser = mTracker && *musician == mTracker->UserName();
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.SendToSelf(
        MakeMessage(kMsgPushStatus, {{kKeyStatus, isUser ? "ADJUSTING SETTINGS..." : *musician + " has entered"}}));
}

void DPivaneApp::OnOpenSongLink(const DMessagePtr& message)
{
    const auto address = message->FindString(kKeySongLink);
    if (!address)
        return;
    // Asked first: a song that stays open must keep its mark of unsaved changes.
    if (mJobs.IsDrumLoaderBusy())
        return PushStatus("ACTION CANCELLED, WAITING FOR DRUMMERS...");
    mSteps.StopTransports();
    if (!AskToSaveIfDirty(false))
        return;

    ClearModified();
    mSteps.SetBusy(true);
    StartLoaders();
    const auto request = std::make_shared<DMessage>(*message);
    request->SetString(kKeyLinkAddress, *address);
    PostJob(&DPivaneApp::RemoteOpenLinkSong, request);
}

void DPivaneApp::SyncStepAnnounced(const std::string& step, const DMessagePtr& notice)
{
    if (step == kSyncAwaitsScreens) {
        FinishSynchronising();
    } else if (step == kSyncEnded) {
        SendMessage(mGraph.switcher.get(), MakeCommand(kCmdUpdateLeadInList));
        StartAudio();
        PostLockedJob(&DPivaneApp::CompleteSharedSong, MakeMessage(), "Complete Song");
    } else if (const auto percent = notice->FindFloat(kKeyBatchPercent); percent && step == kSyncProgressed) {
        PushStatus(*percent >= kDownloadedPercent ? "SYNCHRONIZING..."
                                                  : Format("DOWNLOADING AUDIO FILES... %2.0f%%", *percent));
    }
}

/// The song is whole once its drummers have loaded too.
void DPivaneApp::FinishSynchronising()
{
    mSteps.SetBusy(true);
    DRiffBridge* bridge = DRiffBridge::Connected();
    if (!bridge) {
        mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
        mSteps.PostNotBusy("end_sync_ui_error");
    } else if (mJobs.IsDrumLoaderBusy()) {
        mSteps.RetryOnNextTick(MakeFunctionMessage([this] { FinishSynchronising(); }));
    } else if (bridge->IsSynchronising()) {
        bridge->EndSync();
    } else if (mTracker) {
        mTracker->Logout();
    }
}

} // namespace marrowfen
