#include "app/DPivaneApp.h"

#include "backing/DReWireBay.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "effects/vst/DVSTEffectBay.h"
#include "engine/DLooperBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "riffs/DJuntBay.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace marrowfen {

namespace {

constexpr int32_t kHighestPriority = 5;
constexpr int64_t kReWireMicroseconds = 2'000'000;
/// For the engine to stop the song, and for the audio device to stop: a server that hangs answers neither.
constexpr int64_t kStopMicroseconds = 5'000'000;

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

/// For work that waits on other programs, which may hang: false when it has not finished in time.
bool FinishesWithin(int64_t microseconds, std::unique_ptr<DThread> thread)
{
    if (thread->WaitForExit(microseconds) != DThread::kTimedOut)
        return true;
    // Destroying a thread waits for it, so one that is stuck is left to end with the process.
    thread->Detach();
    return false;
}

bool FinishesWithin(int64_t microseconds, const char* threadName, std::function<void()> work)
{
    return FinishesWithin(microseconds, std::make_unique<DThread>(threadName, std::move(work)));
}

/// The process ends right after, which gives back a long song's memory at once, where freeing its riffs one by one
/// took the main thread about 25 ms a riff (and threads side by side only queue for the lock of the node tree). So they
/// are kept to the end, with their files closed, for the file loop to finish.
void KeepToTheEnd(std::vector<std::shared_ptr<DRiffBay>> riffs)
{
    for (const auto& riff : riffs)
        if (DRiffRecorderBay* recorder = riff->GetRecorder())
            recorder->CloseFilesForTheEnd();
    static auto* const kept = new std::vector<std::shared_ptr<DRiffBay>>;
    std::ranges::move(riffs, std::back_inserter(*kept));
}

/// The engine's loop stays with the riffs that are kept: destroying it walks every node of theirs to forget it, which
/// took about 80 ms for a song of 80 riffs.
void KeepToTheEnd(std::unique_ptr<DLooperBay> looper)
{
    static auto* const kept = new std::vector<std::unique_ptr<DLooperBay>>;
    kept->push_back(std::move(looper));
}

/// On a thread of its own, since the devices are other programs, and one that hangs must not hang this one.
bool CloseReWire()
{
    const auto closed = std::make_shared<std::atomic<bool>>(true);
    auto thread = std::make_unique<DThread>("rewireteardown", [closed] { *closed = ReWireTeardown(); });
    DebugLog("TEARDOWN: REWIRE\n");
    thread->SetPriority(kHighestPriority);
    std::ignore = FinishesWithin(kReWireMicroseconds, std::move(thread));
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
    mSteps.StopTransports(kStopMicroseconds);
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
    if (!TakeDownWindows())
        return EndWithoutTheAudio(workFolder);
    TakeDownSong();
    TakeDownTracker();
    if (DReWireBay::CanClose())
        DReWireBay::CloseMixer();

    if (workFolder == WorkFolderFate::Emptied && mRun.endsWithTheProcess)
        mSession.DiscardWorkFolder();
    else if (workFolder == WorkFolderFate::Emptied)
        mSession.EmptyWorkFolder();
    // Closing the device waits on its server once more, and the song is on disk by now.
    if (!FinishesWithin(kStopMicroseconds, "deviceteardown", [this] { mGraph.device.reset(); }))
        EndNow("TEARDOWN: THE AUDIO DEVICE DID NOT CLOSE IN 5 S\n");
    if (mRun.endsWithTheProcess)
        KeepToTheEnd(std::move(mGraph.looper));
    mGraph.Release();
    ClearMessages();
}

bool DPivaneApp::TakeDownWindows()
{
    mAudioSetupWindow.reset();
    if (mTour) {
        mTour->SendBubbleToBack();
        mTour->EndTour(false);
        mTour.reset();
    }
    if (mGraph.amp)
        mGraph.amp->UnloadPlugin();

    // The views watch the song, so they go first; and nothing may be notifying them when they do. The watch for a lost
    // device waits on its server as well, which may be the one that hangs.
    if (!FinishesWithin(kStopMicroseconds, "audioteardown", [this] {
            mAudio.StopWatching();
            StopLooperBay();
        }))
        return false;
    SetMainWindow(nullptr);
    if (mWindow) {
        mWindow->Close();
        mWindow->Detach();
        mWindow.reset();
    }
    return true;
}

/// The riffs finish their files on the file loop, so it outlives them.
void DPivaneApp::TakeDownSong()
{
    if (mGraph.tempoDetector)
        mGraph.tempoDetector->SetTransportPointer(nullptr);
    std::vector<std::shared_ptr<DRiffBay>> riffs;
    if (mGraph.switcher) {
        mSteps.StopTransports();
        riffs = mGraph.switcher->RemoveAllRiffs();
    }
    if (mRun.endsWithTheProcess)
        KeepToTheEnd(std::move(riffs));
    riffs.clear();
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

/// The engine may still own the riffs and wake up at any moment, so nothing of the song is taken apart. What the
/// musician played is written out by the file loop, and a song with changes leaves its work folder for the next start
/// to recover. A song without changes leaves nothing, although its riffs still hold their takes open: the next start
/// would otherwise offer to recover what is saved already.
void DPivaneApp::EndWithoutTheAudio(WorkFolderFate workFolder)
{
    DebugLog("TEARDOWN: THE AUDIO DID NOT STOP IN 5 S\n");
    mJobs.FinishFileLoop();
    if (workFolder == WorkFolderFate::Emptied && !mSong.modified)
        mSession.DiscardWorkFolder();
    EndNow("TEARDOWN: THE TAKES ARE ON DISK\n");
}

/// Destructors would wait on the device again.
void DPivaneApp::EndNow(std::string_view logLine)
{
    DebugLog(logLine);
    DebugLog("APPLICATION: EXIT WITHOUT THE AUDIO\n");
    _exit(0);
}

} // namespace marrowfen
