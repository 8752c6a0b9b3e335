#include "collaboration/DRiffBridge.h"

#include "collaboration/DJamlaceCollaboration.h"
#include "effects/EffectsMessages.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>

namespace marrowfen {

namespace {

std::atomic<DRiffBridge*> gCurrent = nullptr;

} // namespace

DRiffBridge::DRiffBridge(DNode* application) : DNetworkLooper("bridge", application)
{
    gCurrent = this;
    DJamlaceCollaboration::SetBridge(this);
}

DRiffBridge::~DRiffBridge()
{
    DJamlaceCollaboration::SetBridge(nullptr);
    gCurrent = nullptr;
    Disconnect(false);
    StopAndJoin();
}

DRiffBridge* DRiffBridge::Current()
{
    return gCurrent;
}

DRiffBridge* DRiffBridge::Connected()
{
    DRiffBridge* bridge = gCurrent;
    return bridge && bridge->IsConnected() ? bridge : nullptr;
}

bool DRiffBridge::BeginSync(const std::string& songName, const std::string& title)
{
    if (!IsConnected())
        return false;
    mSongName.SetValue(songName);
    mSongTitle.SetValue(title);
    mMusicianCount = 0;
    mSynchronising = true;
    AnnounceSyncStep(kSyncBegan);
    SendToServer(*MakeMessage(kMsgBeginSync, {{kKeySongName, songName}}));
    return true;
}

void DRiffBridge::Disconnect(bool finishCurrentFile)
{
    EndSession();
    DNetworkLooper::Disconnect(finishCurrentFile);
}

void DRiffBridge::ConnectionLost(int)
{
    EndSession();
}

void DRiffBridge::EndSession()
{
    SetActiveRiffBridge(nullptr);
    mMusicianCount = 0;
    mSynchronising = false;
    mImporting = false;
    mLoading = false;
}

int64_t DRiffBridge::ClientId() const
{
    return LoginReply()->Int64Or(kKeyClientId, kLocalOrigin);
}

bool DRiffBridge::IsPremium() const
{
    return LoginReply()->Int64Or("premium", 0) > 0;
}

void DRiffBridge::AnnounceSyncStep(std::string_view step)
{
    NotifyObservers(MakeMessage(kMsgValueChanged, {{Path(), step}}));
}

void DRiffBridge::MessageReceived(const DMessagePtr& message)
{
    mApplyingServerChanges = true;
    const ScopeGuard done([this] { mApplyingServerChanges = false; });
    if (message->What() == kMsgMusicianJoined)
        CountMusician(*message, +1);
    else if (message->What() == kMsgMusicianLeft)
        CountMusician(*message, -1);
}

void DRiffBridge::CountMusician(const DMessage& message, int change)
{
    mMusicianCount = std::max(mMusicianCount + change, 0);
    SendMessageTo(kPathApp, MakeMessage(message.What(), {{kKeyMusician, message.StringOr(kKeyMusician)}}));
}

void DRiffBridge::FileUploaded(const std::string&)
{
    if (IsSendingFiles() || !mImporting.exchange(false))
        return;
    SendMessageTo(kPathApp, MakeMessage(kMsgClearStatus));
    SendMessageTo(kPathApp, MakeMessage(kMsgUnlockWindow, {{kKeySource, "DRiffBridge::FileUploaded"}}));
}

} // namespace marrowfen
