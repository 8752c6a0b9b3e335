// Replacing the song. A job closes the old one, and asks for the next by way of the main window, so that the views have
// let go of the old riffs before new ones arrive. The load itself is in DPivaneApp.load.cpp.

#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "app/DWorkFolder.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

bool IsSongLink(const std::string& link)
{
    const size_t name = link.find("fretgrove");
    return name != std::string::npos && name != 0 && !DPath::Exists(link);
}

} // namespace

void DPivaneApp::OpenSong(const DMessagePtr& message)
{
    DebugLog("REMOTE OPEN SONG\n");
    mSong.phase.Enter(DSongPhase::Replacing);

    std::string path = message->StringOr(kKeyPath);
    if (!path.ends_with(kSongExtension)) {
        path = ShowOpenDialog("Open Song", GetUserPath(kPrefSongPath), kSongPattern, kSongFileType, GetMainWindow());
        if (!path.empty())
            SetUserPath(kPrefSongPath, FolderOf(path));
    }

    if (path.ends_with(kSongExtension)) {
        const auto request = std::make_shared<DMessage>(*message);
        request->SetString(kKeyPath, path);
        LeaveTrackerIfIdle();
        ReplaceSong(request);
    } else {
        // The song stays, and so do its unsaved changes.
        mSong.phase.Leave(DSongPhase::Replacing);
        mSteps.SetBusy(false);
    }
    mLayersFromMobileDevice = false;
    DebugLog("REMOTE OPEN SONG DONE\n");
}

void DPivaneApp::RemoteNewSong(const DMessagePtr& message)
{
    DebugLog("REMOTE NEW SONG\n");
    const bool takesAreSafe = mSession.KeepUnsentTakes();
    mSong.saveSuppressed = false;
    ReplaceSong(MakeMessage(kMsgCommand, {{kKeyPath, GetResourcesFolder() + kDefaultSongFile}, {kKeySavable, 0}}));
    mLayersFromMobileDevice = false;

    if (takesAreSafe && message->Has(kKeyCleanUpCaches))
        DeleteCaches();
}

void DPivaneApp::RemoteOpenLinkSong(const DMessagePtr& message)
{
    DebugLog("REMOTE OPEN LINK SONG\n");
    const std::string link = message->StringOr(kKeyLinkAddress);
    if (!IsSongLink(link))
        return mSteps.SetBusy(false);
    mSession.KeepUnsentTakes();
    ReplaceSong(MakeMessage(kMsgCommand, {{kKeyOpenLink, 1}, {kKeyPath, link}}));
}

void DPivaneApp::ReplaceSong(const DMessagePtr& request)
{
    mSong.phase.Enter(DSongPhase::Replacing);
    auto giveUp = mSong.phase.LeaveOnExit(DSongPhase::Replacing);
    CloseSong(/*showStatus=*/true);
    mSession.RequestLoad(request);
    giveUp.Dismiss();
}

void DPivaneApp::LeaveTrackerIfIdle()
{
    if (mTracker && mTracker->IsAuthenticated() && !DRiffBridge::Connected())
        mTracker->Logout();
}

void DPivaneApp::CloseSong(bool showStatus)
{
    mSteps.SetBusy(true);
    // Until then, the work folder may hold what an earlier run left, and nobody has been asked about it.
    if (!mSong.phase.HasSong())
        return;

    DebugLog("CLOSING SONG\n");
    StopLooperBay();
    SendMessage(GetMainWindow(), MakeMessage(kMsgCancelDrag));
    if (showStatus)
        PushStatus("CLOSING SONG...");

    mSession.DestroyRiffBridge();
    mSong.saveSuppressed = false;
    mSession.DiscardSong();
    DebugLog("SONG CLOSED\n");

    if (showStatus)
        PopStatus();
    mSteps.SetBusy(true);
}

} // namespace marrowfen
