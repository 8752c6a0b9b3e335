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
    const ScopeGuard loaded([this] { mSong.phase.DropLoad(); });

    const std::optional<std::string> songName = message->FindString(kKeyPath);
    if (!songName) {
        mSteps.PostNotBusy(kSource);
        return DebugLog("LOADING LINK SONG: FAILED NO PATH FOUND\n");
    }

    PushStatus("OPENING JAMLACE SESSION...");
    const auto mayTry = [this] { return mTracker && mTracker->IsAuthenticated() && !mTracker->IsQuitting(); };
    if (mayTry())
        CreateRiffBridge();
    for (int attempt = 0; attempt < kMostAttempts && mayTry(); ++attempt) {
        if (JoinSharedSong(*songName))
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

/// One attempt: asks the tracker where the song is, logs in there and starts the synchronisation.
bool DPivaneApp::JoinSharedSong(const std::string& songName)
{
    const DMessagePtr place = mTracker->OpenSong(MakeMessage(kMsgRemoteCall, {{kKeySongName, songName}}));
    if (!DNetworkLooper::IsAnswer(place))
        DebugLog("LOADING LINK SONG: DISCONNECTED\n");

    DRiffBridge& bridge = *DRiffBridge::Current();
    const int port = place->Int32Or("port", 0);
    if (place->StringOr(kKeyCallStatus) == kStatusError || bridge.Connect(place->StringOr("server"), port) != 0)
        return false;
    const Credentials account = mTracker->Account();
    if (!bridge.Login(account.userName, account.password, GetProductName())) {
        bridge.Disconnect(false);
        return false;
    }

    DebugLog("LOADING LINK SONG: %s\n", songName);
    mSong.saveSuppressed = true;
    mSongName.SetValue(songName);
    bridge.SetRootPath(GetSongWorkFolder());
    // Whatever an earlier session's working copy left there would be taken for this one's after a crash.
    DWorkFolder::OfSharedSong(mTempFolder, songName).RemoveSongAndRiffFiles();
    PushStatus("LOADING JAMLACE SONG...");
    // Sent first, since a small song may be there, and the window free again, before this job has ended.
    mSteps.SendToSelf(MakeMessage(kMsgLockWindow, {{kKeySource, kSource}}));
    if (bridge.BeginSync(songName, place->StringOr(kKeyTitle)))
        UpdateWindowTitle();
    DebugLog("LOADING LINK SONG: OPENING SESSION\n");
    return true;
}

// The root path is set only once the song's own folder is known: until then the server can send no file.
void DPivaneApp::CreateRiffBridge()
{
    if (DRiffBridge::Current())
        return;
    DRiffBridge* bridge = MakeChild<DRiffBridge>(this, *mGraph.switcher, mJobs.FileLoop(),
                                                 std::bind_front(&DPivaneApp::MakeSharedRiff, this));
    bridge->AddObserver(this);
    bridge->Run();
    if (DNode* riffList = mWindow ? mWindow->FindNode(kPathRiffList) : nullptr)
        bridge->AddObserver(riffList);
}

std::shared_ptr<DRiffBay> DPivaneApp::MakeSharedRiff(const std::string& name, const DMessagePtr& values)
{
    const std::string folder = WorkFolder().RiffFolder(name);
    DPath::CreateFolder(folder);
    ValidateRiffSettings(values, RiffPathOf(name));
    return MakeRiff(name, folder, name == kSongLayersRiffName);
}

/// A song that is new on its server comes without riffs.
void DPivaneApp::CompleteSharedSong(const DMessagePtr&)
{
    if (!IsSessionConnected())
        return;
    if (!mGraph.switcher->GetSongLayersRiff())
        CreateSongLayersRiff();
    if (mGraph.switcher->GetRiffCount() == 0)
        NewRiff(MakeMessage());
}

} // namespace marrowfen
