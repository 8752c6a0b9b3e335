// The commands that concern the whole song. Each decides whether it may run now, and leaves the work to a job.

#include "app/DPivaneApp.h"

#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"

namespace marrowfen {

namespace {

constexpr char kDrumSessionExtension[] = ".mrd";
constexpr char kCannotOpenSong[] = "Cannot Open Song";
constexpr char kSessionKeepsSong[] = "Cannot Open a Song. A Jamlace Session is active. Please Logout.";

std::string NotASong(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // Riff files get an answer of their own because they can still be used, by importing them.
    if (path.ends_with(kRiffFileExtension))
        return name + " is a riff, not a song. To add it to a song, click Import beside the riffs.";
    return name + " is not a Fretgrove song.";
}

} // namespace

void DPivaneApp::OnNewSong(const DMessagePtr&)
{
    mSteps.StopTransports();
    if (DRiffBridge::Connected())
        return mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    // False means the musician cancelled or the save did not go through. The window has not been
    // made busy yet, so returning is enough.
    if (!AskToSaveIfDirty(/*tearingDown=*/false))
        return;

    ShowLayersPage();
    LeaveTrackerIfIdle();
    StartLoaders();
    // The window stays busy until the new song has loaded, which is well after this job.
    mSteps.SetBusy(true);
    PostJob(&DPivaneApp::RemoteNewSong);
}

void DPivaneApp::OnOpenSong(const DMessagePtr& message)
{
    // A delayed request is the second half of an open whose old song has been dealt with. It has
    // to pass ahead of the tests below, which would drop it while the window is busy.
    if (message->Has(kKeyDelayedOpen))
        return StartLoad(message);

    ShowLayersPage();
    LeaveTrackerIfIdle();
    const std::string path = message->StringOr(kKeyPath);
    const bool isDrumSession = path.ends_with(kDrumSessionExtension);
    const bool isBusy = mWindow && mWindow->IsBusy();

    // A session keeps its song, so nothing is opened in this branch. If the window is busy, even
    // the notice is left out.
    if (DRiffBridge::Connected()) {
        if (!isBusy && isDrumSession)
            mSteps.ShowNotice("Cannot Install an Stickwell",
                       "Cannot Install an Stickwell. A Jamlace Session is active. Please Logout.");
        else if (!isBusy)
            mSteps.ShowNotice(kCannotOpenSong, kSessionKeepsSong);
    } else if (isDrumSession) {
        if (!mSong.phase.IsLoading())
            InstallDrumSession(path);
    } else if (!path.empty() && !path.ends_with(kSongExtension)) {
        // Without a path the musician is asked for a song; with another kind of file, that would only puzzle them.
        mSteps.ShowNotice(kCannotOpenSong, NotASong(path));
    } else if (!mRun.launchSongChosen && path.ends_with(kSongExtension)) {
        ChooseStartupSong(path);
    } else if (!mSong.phase.IsLoading() && !isBusy) {
        StartOpen(message);
    }
}

void DPivaneApp::ChooseStartupSong(const std::string& path)
{
    // A file that does not exist is not recorded, but the choice still counts as made, so the next
    // song takes the ordinary way.
    if (DPath::Exists(path)) {
        DebugLog("APPLICATION: Setting %s as startup song.\n", path);
        mRun.startupSong.Set(path);
    }
    mRun.launchSongChosen = true;
}

void DPivaneApp::StartOpen(const DMessagePtr& message)
{
    mSteps.StopTransports();
    // The question is asked before the window is made busy, so a cancelled open leaves it usable
    // and posts no job.
    if (!AskToSaveIfDirty(/*tearingDown=*/false))
        return;
    mSteps.SetBusy(true);
    StartLoaders();
    PostJob(&DPivaneApp::OpenSong, message);
}

void DPivaneApp::StartLoad(const DMessagePtr& message)
{
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    StartLoaders();
    // The phase changes before the job is posted, so the job cannot start running under the old
    // one.
    mSong.phase.Enter(DSongPhase::Opening);
    PostJob(message->Has(kKeyOpenLink) ? &DPivaneApp::LoadLinkSong : &DPivaneApp::LoadSong, message);
}

void DPivaneApp::OnSongFailed(const DMessagePtr& message)
{
    SendMessage(mWindow.get(), MakeMessage(kMsgCancelDrag));
    if (const auto reason = message->FindString(kKeyReason))
        mSteps.ShowNotice(kCannotOpenSong, "Cannot Open this Song. The Song format cannot be read or written.\n\n" + *reason);
    // Clearing the flag first keeps OnNewSong from asking whether to save changes to the song that
    // failed.
    ClearModified();
    // The new song fills the gap left by the failed one, and is not needed when the message says
    // the song is replaced anyway.
    if (!message->Has(kKeySongIsReplaced))
        mSteps.SendToSelf(MakeCommand(kCmdNewSong));
}

// Saving and mixing.

void DPivaneApp::OnSaveSong(const DMessagePtr& message)
{
    // A song with saving suppressed goes ahead even without changes, because here saving means
    // leaving the session with a local copy.
    if (!MaySaveSong() || !(mSong.modified || mSong.saveSuppressed))
        return;
    mSteps.StopTransports();
    PostLockedJob(&DPivaneApp::SaveSong, MakeMessage(), "Save Song");
    TellTour(message);
}

void DPivaneApp::OnSaveSongAs(const DMessagePtr&)
{
    // Unlike OnSaveSong, this does not ask for changes, as an unchanged song may well be wanted
    // under another name.
    if (!MaySaveSong())
        return;
    mSteps.StopTransports();
    PostLockedJob(&DPivaneApp::SaveSongAs, MakeMessage(), "Save Song As");
}

bool DPivaneApp::MaySaveSong()
{
    // This test comes first, so nobody is asked to give up a session for a save that could not
    // start anyway.
    if (mJobs.IsDrumLoaderBusy()) {
        mSteps.ShowNotice("Cannot Save Song", "Cannot Save a Song while loading an Stickwell.");
        return false;
    }
    if (mSong.saveSuppressed &&
        !mSteps.AskYesOrNo("Disconnect and Save Locally?",
                    "Jamlace songs are continuously saved to the server.\nIf you save the song locally, you will be "
                    "disconnected.\nDo you want to save a copy locally?")) {
        PopStatus();
        return false;
    }
    // A save of the working copy is no reason to refuse: the musician who stops and saves at once always meets one.
    return mSong.phase.Get() != DSongPhase::SavingFile;
}

void DPivaneApp::OnMixSong(const DMessagePtr& message)
{
    // An empty song is turned away before the window becomes busy and the transports stop.
    if (mSteps.SongLength() == 0)
        return mSteps.ShowNotice("Nothing To Mix", "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    PostJob(&DPivaneApp::MixDownSong);
    TellTour(message);
}

// The Jamlace session. The tracker client does the logging in and out, and tells us.

void DPivaneApp::OnLogin(const DMessagePtr&)
{
    mSong.leavingSession = false;
    mSteps.StopTransports();
}

void DPivaneApp::OnLogout(const DMessagePtr& message)
{
    // An open that was asked for goes on.
    mSong.phase.Leave(DSongPhase::Replacing);
    // Both phases are left whether or not the logout is delayed, so an interrupted replacement or
    // load does not go on blocking later commands.
    mSong.phase.Leave(DSongPhase::Loading);
    ClearStatus();
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->ClearSynchronising();
    mSteps.StopTransports();
    // A delayed logout only shows its status for now. The song and the busy state are left alone.
    if (message->Has(kKeyDelayed))
        return PushStatus("LOGGING OUT...");

    mSong.leavingSession = false;
    // Without the flag the song is not tied to the session and can stay. ContinueWithLocalCopy
    // relies on this: closing its song drops the flag before it logs out, so no new song replaces
    // the local copy.
    if (!mSong.saveSuppressed)
        return mSteps.PostNotBusy("logout");
    // The session's song is about to be replaced, so its changes are forgotten first. The job is
    // posted directly, without the checks and the question of OnNewSong.
    ClearModified();
    PostLockedJob(&DPivaneApp::RemoteNewSong, MakeMessage(), "New Song");
}

} // namespace marrowfen
