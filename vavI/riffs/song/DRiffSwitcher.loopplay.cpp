#include "riffs/song/DRiffSwitcher.h"

#include "foundation/DLooper.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

constexpr int64_t kBytesPerRecordedFrame = 4;

} // namespace

void DRiffSwitcher::TogglePlay()
{
    if (mSongTransport.ModeIs(kModePlay))
        return mSongTransport.Stop();
    mLoopTransport.SetMode(mLoopTransport.ModeIs(kModePlay) || IsLoopRecording() ? kModeStop : kModePlay);
}

void DRiffSwitcher::ToggleRecord()
{
    if (mSongTransport.ModeIs(kModePlay))
        return mSongTransport.Stop();
    if (!IsLoopRecording())
        return mLoopTransport.SetMode(kModeRecord);
    mLoopTransport.SetMode(mPlayingRiff == mLeadInRiff.get() ? kModeStop : kModePlay);
}

void DRiffSwitcher::LoopModeChanged(const std::string& mode)
{
    if (mode == kModeStop) {
        if (mPlayState == PlayState::Loop)
            FinishStop();
    } else if (mPlayState == PlayState::Loop) {
        // During a count-in that is not the current riff, which takes the mode when its turn comes.
        DTransportNode& transport = *GetPlayingRiff()->GetTransport();
        TakeMode(transport, mode);
        if (mPlayingRiff == mCurrentRiff)
            transport.SetLoop(true);
    } else if (mPlayState != PlayState::SongLayers) {
        StartLoopPlay();
    }
}

void DRiffSwitcher::TapeModeChanged(const std::string& mode)
{
    if (mPlayState == PlayState::SongLayers) {
        if (mode == kModeStop)
            FinishStop();
        else
            TakeMode(*GetSongLayersRiff()->GetTransport(), mode);
    } else if (mPlayState == PlayState::Stopped && mode != kModeStop) {
        StartTapePlay();
    }
}

void DRiffSwitcher::SongModeChanged(const std::string& mode)
{
    if (mode == kModeStop && mPlayState == PlayState::Song)
        FinishStop();
    else if (mode != kModeStop && mPlayState != PlayState::Song)
        StartSongPlay();
}

bool DRiffSwitcher::IsReadyToRecord()
{
    if (mReady || !IsLoopRecording())
        return true;
    SendMessageTo(kPathApp, MakeMessage(kMsgNotReadyToRecord));
    return false;
}

/// In a shared song the first layer of a riff, which fixes its tempo and length, is its creator's to record.
bool DRiffSwitcher::CheckRiffLock()
{
    const auto session = DCollaboration::Current();
    const std::string creator = GetCurrentRiff()->GetCreator();
    if (!session->IsConnected() || creator.empty() || creator == session->SignedInUserName())
        return true;
    if (const DRiffRecorderBay* recorder = GetCurrentRiff()->GetRecorder(); recorder && recorder->CountActiveLayers())
        return true;

    const std::string contents =
        "This riff was created by " + creator + ", please wait until they record their first layer before contributing";
    SendMessageTo(kPathApp, MakeMessage(kMsgShowMessage, {{kKeyTitle, "Riff Locked"}, {kKeyContents, contents}}));
    return false;
}

void DRiffSwitcher::StartLoopPlay()
{
    mAwaitedStart = AwaitedStart::None;
    DRiffBay* riff = mCurrentRiff;
    const bool recording = IsLoopRecording();
    if (!riff || !IsReadyToRecord() || (recording && !CheckRiffLock()))
        return StopNow();
    if (mPlayState == PlayState::Song)
        LeaveSongForLoop();

    DTransportNode& transport = *riff->GetTransport();
    const bool running = !transport.ModeIs(kModeStop);
    SetPlayingRiff(riff, /*stopPrevious=*/true);
    const std::string leadIn = riff->LeadInNode().GetValue();

    if (running) {
        TakeMode(transport, mLoopTransport.GetMode());
    } else if (!recording || leadIn == DRiffBay::kNoLeadIn) {
        StartWhenPrimed(*riff, transport.GetSamplePosition());
        PostClearStatus();
    } else if (DRiffBay* leadInRiff = FindLeadInRiff(leadIn)) {
        StartRiffCountIn(*leadInRiff);
    } else {
        StartInstrumentCountIn();
    }

    if (DRiffLayerBay* monitor = riff->GetMonitorLayer(); monitor && recording && !running)
        monitor->ResetTree();
    SyncLoopTransport();
    SetTransportPointer(&mLoopTransport);
    mPlayState = PlayState::Loop;
}

/// The current riff, if it is the one that the song has reached, plays on.
void DRiffSwitcher::LeaveSongForLoop()
{
    mPlayState = PlayState::Stopped;
    StopAndRewind(mSongTransport);
    mQueuedRiff = nullptr;
    ReleaseTailRiff();

    // Past the song's end the last riff has run out, and starts again.
    const bool songIsOver = mTailEnd.exchange(kNoTailEnd) != kNoTailEnd;
    if (DRiffBay* playing = mPlayingRiff; playing && (playing != mCurrentRiff || songIsOver))
        RewindRiff(*playing);
    if (mSongLayersRiff)
        ParkRiff(*mSongLayersRiff);
    PostClearStatus();
}

void DRiffSwitcher::StopTransports()
{
    mLoopTransport.Stop();
    mSongTransport.Stop();
    if (const DLooper* loop = Looper(); loop && !loop->IsRunning())
        FinishStop();
}

void DRiffSwitcher::StopNow()
{
    StopTransports();
    FinishStop();
}

/// A mode's notice reaches the switcher by way of the transport, so a message posted after a stop arrives before it.
void DRiffSwitcher::FinishPendingStop()
{
    if ((mPlayState == PlayState::Song ? mSongTransport : mLoopTransport).ModeIs(kModeStop))
        FinishStop();
}

void DRiffSwitcher::FinishStop()
{
    const PlayState state = mPlayState.exchange(PlayState::Stopped);
    mAwaitedStart = AwaitedStart::None;
    mQueuedRiff = nullptr;
    mTailEnd = kNoTailEnd;
    if (state == PlayState::Loop)
        FinishLoopPlay();
    else if (state != PlayState::Stopped)
        FinishSongPlay(state == PlayState::SongLayers);
}

void DRiffSwitcher::FinishLoopPlay()
{
    DRiffBay* playing = mPlayingRiff;
    RewindRiff(*playing);
    AbandonCountIn();

    if (playing != mCurrentRiff) {
        SetPlayingRiff(mCurrentRiff, /*stopPrevious=*/true);
        AnnounceCurrentRiff(mCurrentRiff);
        SyncLoopTransport();
    }
    mLoopTransport.SetSamplePosition(0);
    PostClearStatus();
    SendMessage(this, MakeMessage(kMsgRecordSettings));
}

void DRiffSwitcher::FinishSongPlay(bool songLayers)
{
    if (DRiffBay* playing = mPlayingRiff)
        RewindRiff(*playing);
    ReleaseTailRiff();
    if (DRiffBay* riff = mSongLayersRiff) {
        riff->GetTransport()->SetSamplePosition(0);
        ParkRiff(*riff);
    }
    mSongTransport.SetSamplePosition(0);

    if (songLayers) {
        mLoopTransport.SetSamplePosition(0);
        UpdateSongLength();
        SendMessage(this, MakeMessage(kMsgRecordSettings));
    } else {
        PostClearStatus();
    }
    AskForLeadIn();
    SyncLoopTransport();
}

/// Lets the application save the riff, and see whether the disk has room for more takes.
void DRiffSwitcher::ReportRecordSettings()
{
    const DRiffBay* riff = mCurrentRiff;
    if (!riff)
        return;
    const int64_t takes = riff->IsSongLayersRiff() ? 1 : riff->GetLayerCount();
    const int64_t bytes = mLoopTransport.LengthInSamples() * kBytesPerRecordedFrame * takes;
    const std::string riffPath = riff->GetFolder() + riff->Name() + ".rif";
    SendMessageTo(kPathApp, MakeMessage(kMsgRecordSettings, {{kKeyRiffPath, riffPath}, {kKeyRecordMinimum, bytes}}));
}

void DRiffSwitcher::PostStatus(std::string_view text)
{
    SendMessageTo(kPathApp, MakeMessage(kMsgPushStatus, {{kKeyStatus, text}}));
}

void DRiffSwitcher::PostClearStatus()
{
    SendMessageTo(kPathApp, MakeMessage(kMsgClearStatus));
}

} // namespace marrowfen
