// Saving: the working copy that a crash is recovered from, and the song file.

#include "app/DPivaneApp.h"

#include "collaboration/DCollaborationTrackerClient.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kKeySaveAs[] = "saveas";

} // namespace

void DPivaneApp::MarkModified(const std::string& path)
{
    // The live input's settings are the musician's, not the song's.
    if (mSong.phase.IsLoading() || mRun.quitting || path.starts_with(kPathMonitorLayer))
        return;
    if (mSong.modified.exchange(true) || !GetMainWindow())
        return;
    // The audio thread handles some edits, such as the end of a knob's drag, and a new title is text to build.
    if (DAudioTurn::IsActive())
        SendMessage(this, mTitleOutdated);
    else
        UpdateWindowTitle();
}

// The files of the work folder.

void DPivaneApp::WriteSongFile()
{
    mSession.WriteSongFile();
}

void DPivaneApp::WriteRiffFile(DRiffBay& riff, const std::string& path)
{
    DSongSession::WriteRiffFile(riff, path);
}

void DPivaneApp::SaveWorkingCopy(const DMessagePtr&)
{
    const auto done = mSong.phase.LeaveOnExit(DSongPhase::SavingCopy);
    mSession.WriteWorkingCopy();
}

// A shared song's takes that the server does not have.

// The song file.

bool DPivaneApp::SaveSongFiles()
{
    return mSession.SaveFiles();
}

void DPivaneApp::SaveSong(const DMessagePtr& message)
{
    const bool tearingDown = message->Has(kKeyTeardown);
    if (tearingDown)
        mSteps.SetBusy(true);
    // A save that meets a load still runs, and the phase stays the load's.
    mSong.phase.TryEnter(DSongPhase::SavingFile);
    PushStatus("SAVING SONG...");
    const ScopeGuard done([this] {
        PopStatus();
        UpdateWindowTitle();
        mSong.phase.Leave(DSongPhase::SavingFile);
    });

    const std::string path = mSession.ChooseSongPath(message->Has(kKeySaveAs));
    if (path.empty() || !mSession.SaveTo(path)) {
        if (tearingDown)
            mSteps.SetBusy(false);
        return;
    }

    if (mSong.saveSuppressed)
        ContinueWithLocalCopy(path, /*reopen=*/!tearingDown);
    if (tearingDown) {
        ClearStatus();
        mSteps.SendToSelf(MakeMessage(kMsgCloseRequest, {{kKeyTeardown, 1}}));
    }
}

void DPivaneApp::SaveSongAs(const DMessagePtr& message)
{
    message->SetInt64(kKeySaveAs, 1);
    SaveSong(message);
}

void DPivaneApp::ContinueWithLocalCopy(const std::string& path, bool reopen)
{
    CloseSong(/*showStatus=*/true);
    if (mTracker)
        mTracker->Logout();
    mSong.saveSuppressed = false;
    ClearModified();
    if (reopen)
        mSession.RequestLoad(MakeMessage(kMsgCommand, {{kKeyPath, path}, {kKeySavable, 1}}));
}

bool DPivaneApp::AskToSaveIfDirty(bool tearingDown)
{
    if (!mSong.modified || mSong.saveSuppressed || !mWindow)
        return true;
    if (!mWindow->IsVisible())
        mWindow->Show();
    // Quitting has stopped the recording but drops the notice of it, and the question may never be answered.
    if (tearingDown)
        PostJob(&DPivaneApp::SaveWorkingCopy);

    const DDialogResult answer = DFileDialog::AskSaveChanges("Save Changes?", mSongName.Value(), *this);
    if (answer != DDialogResult::Yes && answer != DDialogResult::Cancel)
        return true;

    if (answer == DDialogResult::Yes) {
        if (tearingDown && mJobs.HasSongLoader()) {
            // This quit is given up. The save asks for another once it has succeeded.
            PostJob(&DPivaneApp::SaveSong, MakeMessage(kMsgData, {{kKeyTeardown, 1}}));
            return false;
        }
        SaveSong(MakeMessage());
        if (!mSong.modified)
            return true;
    }
    mSteps.PostNotBusy("AskToSaveIfDirty");
    return false;
}

} // namespace marrowfen
