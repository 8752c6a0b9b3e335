/*
 * Joins the shared song named in the message, with the window locked and the song phase set to
 * opening meanwhile. The bridge is set up before the first join, and joining is then retried while
 * the tracker stays usable. A missing name or a quitting tracker only posts not busy; other
 * failures go out as a loss message for a failed session.
 */
#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "effects/EffectsMessages.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DPath.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"

namespace marrowfen {

namespace {

constexpr int kMostAttempts = 5;
constexpr char kSource[] = "LoadLinkSong";

} // namespace

void DPivaneApp::LoadLinkSong(const DMessagePtr& message)
{
    mSteps.SendToSelf(MakeMessage(kMsgLockWindow, {{kKeySource, kSource}}));
    mSong.phase.Enter(DSongPhase::Opening);
    // Runs on each way out, so no return below has to drop the load itself.
    const ScopeGuard loaded([this] { mSong.phase.DropLoad(); });

    const std::optional<std::string> songName = message->FindString(kKeyPath);
    if (!songName) {
        mSteps.PostNotBusy(kSource);
        return DebugLog("LOADING LINK SONG: FAILED NO PATH FOUND\n");
    }

    PushStatus("OPENING JAMLACE SESSION...");
    // Asked anew before each attempt, as the tracker may begin to quit between two joins.
    const auto mayTry = [this] { return mTracker && mTracker->IsAuthenticated() && !mTracker->IsQuitting(); };
    if (mayTry())
        CreateRiffBridge();
    for (int attempt = 0; attempt < kMostAttempts && mayTry(); ++attempt) {
        // Success leaves the pushed status standing; only the failure path below pops it.
        if (mConnections.JoinSharedSong(*songName))
            return;
        DebugLog("LOADING LINK SONG: ERROR TRY AGAIN\n");
    }

    PopStatus();
    if (mTracker && mTracker->IsQuitting()) {
        mSteps.PostNotBusy(kSource);
        return DebugLog("LOADING LINK SONG: ERROR DISCONNECTING\n");
    }
    mSong.saveSuppressed = true;
    mSteps.SendToSelf(DNetworkLooper::MakeLossMessage(*this, kErrorSessionFailed));
}

// The root path is set only once the song's own folder is known: until then the server can send no file.
void DPivaneApp::CreateRiffBridge()
{
    // A later join keeps the existing bridge, so observers are not added twice.
    if (DRiffBridge::Current())
        return;
    DRiffBridge* bridge = MakeChild<DRiffBridge>(this, *mGraph.switcher, mJobs.FileLoop(),
                                                 std::bind_front(&DConnections::MakeSharedRiff, &mConnections));
    bridge->AddObserver(this);
    bridge->Run();
    if (DNode* riffList = mWindow ? mWindow->FindNode(kPathRiffList) : nullptr)
        bridge->AddObserver(riffList);
}

} // namespace marrowfen
