/*
 * Runs the session with the server of a shared song, from the request for the song to the end of
 * the connection. BeginSync raises the flags and asks for the song, FinishDownload reserves layer
 * slots once it is built, and EndSync closes the exchange after the application has answered.
 * Disconnect and ConnectionLost both lower the flags through EndSession. The flags and the current
 * bridge are atomic, since other threads may read them while the bridge's loop works.
 */
#include "collaboration/DRiffBridge.h"

#include "collaboration/DJamlaceCollaboration.h"
#include "effects/EffectsMessages.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"

#include <algorithm>
#include <cerrno>

namespace marrowfen {

namespace {

/// Idle comes on every 30th pass.
constexpr int32_t kPassMilliseconds = 30;
constexpr int64_t kReservationWaitMicroseconds = 1'000'000;

std::atomic<DRiffBridge*> gCurrent = nullptr;

} // namespace

DRiffBridge::DRiffBridge(DNode* application, DRiffSwitcher& switcher, DLooper* fileLoop, RiffMaker makeRiff)
    : DNetworkLooper("bridge", application), mSong(switcher), mFileLoop(fileLoop), mMakeRiff(std::move(makeRiff))
{
    // With passes that only wait, 30 of them at 30 ms put about 900 ms between two calls of Idle.
    SetWaitTime(kPassMilliseconds);
    SetIdleEnabled(true);
    switcher.AddObserver(this);
    gCurrent = this;
    // Last, as other threads may call the bridge from here on and need its members in place.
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
    // Read once, so that the test for null and the call concern the same pointer.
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
    mSynchronising = mDownloading = mLoading = true;
    // Before the request goes out, because MessageReceived drops whatever comes while this is not
    // the active bridge.
    SetActiveRiffBridge(this);
    AnnounceSyncStep(kSyncBegan);
    SendToServer(*MakeMessage(kMsgBeginSync, {{kKeySongName, songName}}));
    return true;
}

/// Nothing else would end the wait for a song that has stopped coming.
void DRiffBridge::Idle()
{
    if (mDownloading && IsServerSilent())
        GiveUpConnection(ETIMEDOUT);
}

void DRiffBridge::FinishDownload()
{
    // The flag falls first, since ReserveLayer asks for nothing while it is set. If EndSession has
    // cleared it meanwhile, this late job does nothing.
    if (!mDownloading.exchange(false))
        return;
    for (const std::string& name : mSong.Names())
        ReserveLayer(name);
    AnnounceSyncStep(kSyncAwaitsScreens);
}

void DRiffBridge::EndSync()
{
    mSynchronising = mLoading = false;
    ReleaseWindow("DRiffBridge::EndSync");
    AnnounceSyncStep(kSyncEnded);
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
    mSynchronising = mDownloading = mImporting = mLoading = false;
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

void DRiffBridge::AnnounceProgress(float percent)
{
    NotifyObservers(MakeMessage(kMsgValueChanged, {{Path(), kSyncProgressed}, {kKeyBatchPercent, percent}}));
}

void DRiffBridge::ReleaseWindow(const std::string& source)
{
    SendMessageTo(kPathApp, MakeMessage(kMsgClearStatus));
    SendMessageTo(kPathApp, MakeMessage(kMsgUnlockWindow, {{kKeySource, source}}));
}

// The riff has yet to read its values. It is sent when the switcher announces it.
void DRiffBridge::BridgeRiff(DRiffBay& riff, const DMessage& savedValues)
{
    // Values without a client id count as the user's own. For client 7, an id of 7 or none marks
    // the riff as own, and 9 marks it as another's.
    const bool isOwn = savedValues.Int64Or(kKeyClientId, ClientId()) == ClientId();
    if (isOwn)
        riff.SetCreator(UserName());
    mSong.Add(riff, !isOwn);
}

/// A take cannot wait for the server, so each recorder is kept supplied with one slot ahead.
void DRiffBridge::ReserveLayer(const std::string& riffName)
{
    bool mayAsk = false;
    mSong.WithRecorder(riffName, [&](DRiffRecorderBay& recorder) {
        // The lock comes last in the condition, so it is taken only when a request will follow; it
        // is then held across the call until the second visit.
        mayAsk = !mDownloading && recorder.CountReservedLayers() == 0 &&
                 recorder.LockReservations(kReservationWaitMicroseconds);
        recorder.SetReserved(true);
    });
    if (!mayAsk)
        return;

    const DMessagePtr reply = CallRemote("reservelayer", MakeMessage(kMsgRemoteCall, {{kKeyRiffName, riffName}}));
    const int64_t granted = reply->Int64Or(kKeyLayerId, DRiffRecorderBay::kNoSlot);
    mSong.WithRecorder(riffName, [&](DRiffRecorderBay& recorder) {
        // Whatever the server says, a layer is not recorded over.
        std::vector<unsigned> taken;
        recorder.GetActiveLayers(taken);
        if (std::ranges::count(taken, granted) == 0)
            recorder.PushReservedLayer(granted);
        recorder.UnlockReservations();
    });
    // A refusal is an answer and keeps the connection; only silence ends it here.
    if (!IsAnswer(reply))
        GiveUpConnection(ETIMEDOUT);
}

} // namespace marrowfen
