/*
 * Passes status texts on to the steps object, keeps the window title in step with the song, and
 * frees a window that has stayed busy with nothing going on. Idle counts busy calls in a row and
 * relies on IsAtWork to tell a long task from a forgotten busy state. The quitting flag silences
 * both the title and the count, and HandleException sets it before anything else.
 */
#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "engine/DAudioFileDriverBay.h"
#include "riffs/DCollaboration.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/WindowingMessages.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

namespace {

constexpr char kTitlePrefix[] = "Fretgrove - ";
/// Idle is called about once a second.
constexpr int kMostBusyIdleCalls = 36;

} // namespace

void DPivaneApp::PushStatus(const std::string& text)
{
    mSteps.PushStatus(text);
}

void DPivaneApp::PopStatus()
{
    mSteps.PopStatus();
}

void DPivaneApp::ClearStatus()
{
    mSteps.ClearStatus();
}

void DPivaneApp::UpdateWindowTitle()
{
    if (!mRun.quitting)
        SendMessage(GetMainWindow(), MakeMessage(kMsgSetWindowTitle, {{kKeyTitle, kTitlePrefix + mSession.Title()}}));
}

void DPivaneApp::ClearModified()
{
    mSong.modified = false;
    UpdateWindowTitle();
}

void DPivaneApp::Idle()
{
    // Any sign of work restarts the count, so only an unbroken run of idle calls leads to a
    // release.
    if (mRun.quitting || !mWindow || !mWindow->IsBusy() || IsAtWork()) {
        mBusyIdleCalls = 0;
        return;
    }
    // The 36th such call, after roughly 36 seconds, gets past this line.
    if (++mBusyIdleCalls < kMostBusyIdleCalls)
        return;
    mBusyIdleCalls = 0;
    mSteps.AllowClosing();
    ClearStatus();
    mSteps.SetBusy(false);
}

/// These can all take minutes without a single message, and the user must be kept out meanwhile.
bool DPivaneApp::IsAtWork() const
{
    const bool rendering = mGraph.waveOut && !mGraph.waveOut->IsSuspended();
    const bool synchronising = IsSessionConnected() && DCollaboration::Current()->IsSynchronising();
    return mJobs.IsRunningJob() || rendering || synchronising || DGenericDialog::Frontmost();
}

bool DPivaneApp::HandleException(const DException&)
{
    mRun.quitting = true;
    // The caches go only if the unsent takes could be kept; otherwise they stay on the disk.
    if (mSession.KeepUnsentTakes())
        DeleteCaches();
    ClearMessages();
    return false;
}

} // namespace marrowfen
