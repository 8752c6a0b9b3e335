// Replacing the song. A job closes the old one, and asks for the next by way of the main window, so that the views have
// let go of the old riffs before new ones arrive. The load itself is in DPivaneApp.load.cpp.

#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "app/DWorkFolder.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/WaitForQueuedMessages.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DJuntBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

/// Not for ever, since the main thread may itself be waiting for this job to end.
constexpr int64_t kMainThreadWaitMicroseconds = 10'000'000;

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
    mSong.fromMobileDevice = false;
    DebugLog("REMOTE OPEN SONG DONE\n");
}

void DPivaneApp::RemoteNewSong(const DMessagePtr& message)
{
    DebugLog("REMOTE NEW SONG\n");
    const bool takesAreSafe = KeepUnsentTakes();
    mSong.saveSuppressed = false;
    ReplaceSong(MakeMessage(kMsgCommand, {{kKeyPath, GetResourcesFolder() + kDefaultSongFile}, {kKeySavable, 0}}));
    mSong.fromMobileDevice = false;

    if (takesAreSafe && message->Has(kKeyCleanUpCaches))
        DeleteCaches();
}

void DPivaneApp::RemoteOpenLinkSong(const DMessagePtr& message)
{
    DebugLog("REMOTE OPEN LINK SONG\n");
    const std::string link = message->StringOr(kKeyLinkAddress);
    if (!IsSongLink(link))
        return mSteps.SetBusy(false);
    KeepUnsentTakes();
    ReplaceSong(MakeMessage(kMsgCommand, {{kKeyOpenLink, 1}, {kKeyPath, link}}));
}

void DPivaneApp::ReplaceSong(const DMessagePtr& request)
{
    mSong.phase.Enter(DSongPhase::Replacing);
    auto giveUp = mSong.phase.LeaveOnExit(DSongPhase::Replacing);
    CloseSong(/*showStatus=*/true);
    RequestLoad(request);
    giveUp.Dismiss();
}

void DPivaneApp::RequestLoad(const DMessagePtr& request)
{
    request->SetWhat(kMsgCommand);
    request->SetString(kKeyCommandValue, kCmdOpenSong);
    request->SetInt64(kKeyDelayedOpen, 1);
    request->RemoveItem(kKeyCommandButton);
    SendMessage(GetMainWindow(), request);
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

    DestroyRiffBridge();
    mSong.saveSuppressed = false;
    DiscardSong();
    DebugLog("SONG CLOSED\n");

    if (showStatus)
        PopStatus();
    mSteps.SetBusy(true);
}

void DPivaneApp::DestroyRiffBridge()
{
    DRiffBridge* bridge = DRiffBridge::Current();
    if (!bridge)
        return;
    if (bridge->IsConnected())
        bridge->Disconnect(/*finishCurrentFile=*/true);
    DestroyChild(bridge);
}

void DPivaneApp::DiscardSong()
{
    if (mGraph.tempoDetector)
        mGraph.tempoDetector->SetTransportPointer(nullptr);
    if (mGraph.switcher)
        mGraph.switcher->RemoveAllRiffs();

    // A riff lives until the last observer has heard of its removal, and its files are then closed on the file loop.
    WaitForMainThread();
    WaitForTakes();
    CleanSongWorkFolder(/*forget=*/true, /*descend=*/false, /*onlyEmpty=*/false);
}

void DPivaneApp::WaitForMainThread()
{
    for (DLooper* loop : std::initializer_list<DLooper*>{GetMainWindow(), this}) {
        if (loop && MainLoop::IsMainThread())
            loop->ProcessMessages();
        else if (loop)
            WaitForQueuedMessages(*loop, kMainThreadWaitMicroseconds);
    }
}

} // namespace marrowfen
