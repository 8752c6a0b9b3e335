#include "app/DPivaneApp.h"

#include "backing/DReWireBay.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/DebugLog.h"
#include "riffs/DJuntBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"

namespace marrowfen {

namespace {

constexpr int32_t kHighestPriority = 5;
constexpr int64_t kReWireMicroseconds = 2'000'000;

/// False only when ReWire refuses: a failure must not keep the user from quitting.
bool ReWireTeardown()
{
    DebugLog("STOPPING REWIRE...\n");
    try {
        if (!DReWireBay::CanClose()) {
            DebugLog("CANNOT CLOSE REWIRE NOT OK TO QUIT, QUIT ALL REWIRE APPLICATIONS FIRST.\n");
        } else if (!DReWireBay::CloseMixer()) {
            DebugLog("CANNOT CLOSE REWIRE QUIT ALL REWIRE APPLICATIONS FIRST.\n");
        } else {
            DebugLog("REWIRE STOPPED\n");
            return true;
        }
        DebugLog("STOPPING REWIRE ABORTING\n");
        return false;
    } catch (...) {
        DebugLog("STOPPING REWIRE EXCEPTION\n");
        return true;
    }
}

/// On a thread of its own, since the devices are other programs, and one that hangs must not hang this one.
bool CloseReWire()
{
    const auto closed = std::make_shared<std::atomic<bool>>(true);
    auto thread = std::make_unique<DThread>("rewireteardown", [closed] { *closed = ReWireTeardown(); });
    DebugLog("TEARDOWN: REWIRE\n");
    thread->SetPriority(kHighestPriority);
    // Destroying a thread waits for it, so one that is stuck is left to end with the process.
    if (thread->WaitForExit(kReWireMicroseconds) == DThread::kTimedOut)
        std::ignore = thread.release();
    return *closed;
}

} // namespace

void DPivaneApp::OnQuitRequest(const DMessagePtr& message)
{
    if (message->Has(kKeyTeardown))
        return Teardown();

    if (mTracker && mTracker->IsQuitting())
        return mSteps.AllowClosing();
    if (IsSessionConnected()) {
        mSteps.ShowNotice("Cannot Quit", "A Jamlace Session is active. Please Logout before quitting the Application.");
        return mSteps.AllowClosing();
    }
    if (mSong.phase.IsLoading())
        return mSteps.AllowClosing();

    mGraph.amp->HideEditor(mWindow.get());
    Teardown();
}

void DPivaneApp::Teardown(bool diskIsFull)
{
    if (mRun.quitting)
        return;
    DebugLog("TEARDOWN: HELLO\n");
    // Before the flag is set: stopping may keep a take, and that must count as a change.
    mSteps.StopTransports();
    ClearStatus();
    mSteps.SetBusy(true);
    mRun.quitting = true;

    if (!AskToSaveIfDirty(true) && mWindow)
        return GiveUpQuitting("TEARDOWN: CANCEL\n");
    if (!CloseReWire() && mWindow) {
        mSteps.SendToSelf(MakeMessage(kMsgReWireStillOpen));
        return GiveUpQuitting("TEARDOWN: REWIRE CANCEL\n");
    }

    // A full disk ends the program whatever the answer, so what was not saved stays for the next start to recover.
    TakeDown(diskIsFull && mSong.modified ? WorkFolderFate::Kept : WorkFolderFate::Emptied);
    DebugLog("APPLICATION: SYS EXIT(0)\n");
    Stop();
}

void DPivaneApp::GiveUpQuitting(std::string_view logLine)
{
    DebugLog(logLine);
    mRun.quitting = false;
    mSteps.SetBusy(false);
    mSteps.AllowClosing();
}

/// Whatever is gone already is skipped, so this also serves a launch that failed half way.
void DPivaneApp::TakeDown(WorkFolderFate workFolder)
{
    mRun.quitting = true;
    DGenericDialog::SetShuttingDown(true);
    mJobs.StopSongLoader();
    mRendering.Drop();
    if (mInputPreset.IsDue())
        mInputPreset.Save();

    mConnections.ClosePing();
    StopPublishingClient();
    mSession.DestroyRiffBridge();
    TakeDownWindows();
    TakeDownSong();
    TakeDownTracker();
    if (DReWireBay::CanClose())
        DReWireBay::CloseMixer();

    if (workFolder == WorkFolderFate::Emptied)
        mSession.EmptyWorkFolder();
    mGraph.Release();
    ClearMessages();
}

void DPivaneApp::TakeDownWindows()
{
    mAudioSetupWindow.reset();
    if (mTour) {
        mTour->SendBubbleToBack();
        mTour->EndTour(false);
        mTour.reset();
    }
    if (mGraph.amp)
        mGraph.amp->UnloadPlugin();

    // The views watch the song, so they go first; and nothing may be notifying them when they do.
    mAudio.StopWatching();
    StopLooperBay();
    SetMainWindow(nullptr);
    if (mWindow) {
        mWindow->Close();
        mWindow->Detach();
        mWindow.reset();
    }
}

/// The riffs finish their files on the file loop, so it outlives them.
void DPivaneApp::TakeDownSong()
{
    if (mGraph.tempoDetector)
        mGraph.tempoDetector->SetTransportPointer(nullptr);
    if (mGraph.switcher) {
        mSteps.StopTransports();
        mGraph.switcher->RemoveAllRiffs();
    }
    ClearMessages(); // A removed riff lives on in the notice of its removal.
    mSteps.DropRetries();
    StopLoaders();
}

void DPivaneApp::TakeDownTracker()
{
    if (DCollaborationTrackerClient* tracker = std::exchange(mTracker, nullptr)) {
        tracker->Logout();
        DCollaborationTrackerClient::DestroyInstance();
    }
}

} // namespace marrowfen
