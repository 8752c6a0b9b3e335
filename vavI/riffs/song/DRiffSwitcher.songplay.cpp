#include "riffs/song/DRiffSwitcher.h"

#include "foundation/AudioThreadRules.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

/// Within this fraction of an edit from its start, Rewind goes on to the edit before.
constexpr int64_t kRewindGraceDivisor = 10;

/// The latest start before the position, or else the first one. Unlike EditStartAt it counts the last edit too.
int64_t PreviousEditStart(const DRiffPlaylist& playlist, int64_t position)
{
    const int64_t lastStart = playlist.Edits().back().start;
    return position > lastStart ? lastStart : playlist.EditStartAt(position);
}

/// A song, or tape play, may start anywhere, and waits until its riffs are ready there. A riff that plays there
/// already, as tape play's do when the song takes over, goes on as it is. A start that has waited too long has the
/// layers of a riff that is not ready come in as the file loop catches up with them.
void LocateRiff(DRiffBay& riff, int64_t position)
{
    const DTransportNode& transport = *riff.GetTransport();
    if (transport.IsStopped() || transport.GetSamplePosition() != position)
        riff.SetPosition(kPrimeLater, position);
}

} // namespace

void DRiffSwitcher::StartSongPlay()
{
    mAwaitedStart = AwaitedStart::None;
    const PlayState previous = mPlayState.exchange(PlayState::Song);
    if (previous != PlayState::Stopped)
        mLoopTransport.Stop();
    if (previous == PlayState::Loop) {
        mLoopTransport.SetSamplePosition(0);
        RewindRiff(*GetPlayingRiff());
        AbandonCountIn();
    }
    // The loop has stopped, and the song waits in silence for its riffs.
    if (previous != PlayState::SongLayers && AwaitSongRiffs(AwaitedStart::Song)) {
        mPlayState = PlayState::Stopped;
        return;
    }

    if (!LocateSongRiff(/*show=*/true))
        return mSongTransport.Stop();
    if (DRiffBay* songLayers = mSongLayersRiff)
        TakeMode(*songLayers->GetTransport(), mSongTransport.GetMode());
    SetTransportPointer(&mSongTransport);
}

void DRiffSwitcher::StartTapePlay()
{
    mAwaitedStart = AwaitedStart::None;
    if (AwaitSongRiffs(AwaitedStart::Tape))
        return;
    PostClearStatus();
    mPlayState = PlayState::SongLayers;
    LocateSongRiff(/*show=*/false);

    DRiffBay& riff = *mSongLayersRiff;
    if (mLoopTransport.ModeIs(kModePlay) && riff.GetRecordedLength() > 0)
        TakeLengthCovering(mLoopTransport, riff.GetRecordedLength());
    else
        TakeLength(mLoopTransport, riff.GetTransport()->GetLength());
    TakeMode(*riff.GetTransport(), mLoopTransport.GetMode());
    SetTransportPointer(&mLoopTransport);
}

/// Puts the riffs where the song position says, and starts the one of that edit. False when the song is empty.
bool DRiffSwitcher::LocateSongRiff(bool show)
{
    ReleaseTailRiff();
    mQueuedRiff = nullptr;
    mTailEnd = kNoTailEnd;
    const int64_t position = mSongTransport.GetSamplePosition();
    const bool hasLength = UpdateSongLength() > 0;

    if (DRiffBay* songLayers = mSongLayersRiff) {
        songLayers->Resume();
        ApplySongLayersMute();
        LocateRiff(*songLayers, position);
    }

    const auto* edit = ActivePlaylist().EditHolding(position);
    if (!edit)
        return hasLength;

    DRiffBay* riff = edit->item;
    SetPlayingRiff(riff, /*stopPrevious=*/true);
    LocateRiff(*riff, position - edit->start);
    riff->GetTransport()->Play();
    if (show)
        ShowRiff(riff);

    // The step after the first block would come too late for an edit that starts within it.
    if (const int64_t frames = RequestedFrames(); edit->End() < position + frames)
        SongStep(frames);
    return true;
}

/// Prepares the block that begins at the song position.
void DRiffSwitcher::SongStep(int64_t frames)
{
    const int64_t position = mSongTransport.GetSamplePosition();
    if (const int64_t tailEnd = mTailEnd; tailEnd != kNoTailEnd) {
        if (!IsLoopRecording() && position >= tailEnd) {
            mTailEnd = kNoTailEnd;
            mSongTransport.Stop();
        }
        return;
    }

    const int64_t distance = ActivePlaylist().NextEditStart(position) - position;
    DRiffBay* next = ActivePlaylist().ItemAtOrAfter(position);
    // What a switch needs is ready, and it touches no disk; but the notices that tell of it may allocate.
    if (distance < frames) {
        const DAudioChange switching;
        EnterNextEdit(next, distance);
    } else if (distance < kLookAheadBlocks * frames && !mQueuedRiff) {
        const DAudioChange cueing;
        PrepareNextEdit(next, distance % frames);
    }
}

/// At the song's end the first riff is made ready, for the next time that the song is played.
void DRiffSwitcher::PrepareNextEdit(DRiffBay* next, int64_t framesEarly)
{
    if (next)
        CueRiff(next, framesEarly);
    else if (DRiffBay* first = ActivePlaylist().FirstItem(); first && first != mPlayingRiff)
        CueRiff(first, 0);
}

void DRiffSwitcher::EnterNextEdit(DRiffBay* next, int64_t framesEarly)
{
    if (!next) {
        ReleaseTailRiff();
        mQueuedRiff = nullptr;
        if (DRiffBay* playing = mPlayingRiff)
            playing->GetTransport()->SetLoop(false);
        // The song transport's length is rounded up to whole bars of its own tempo, which need not be the riffs'.
        mTailEnd = std::max(mSongTransport.GetSamplePosition(), PlayedEnd() + mTailLength);
        return;
    }

    const bool playsOn = next == mPlayingRiff;
    SwitchToRiff(next, framesEarly);
    if (playsOn)
        return;
    if (mPlayState != PlayState::SongLayers)
        ShowRiff(next);
    next->GetTransport()->Play();
}

void DRiffSwitcher::PostSongPosition(int64_t samples)
{
    SendMessage(this, MakeMessage(kMsgSetSongPosition, {{kKeySongPosition, samples}}));
}

void DRiffSwitcher::SetSongPosition(int64_t position, bool resume)
{
    FinishPendingStop();
    const PlayState state = mPlayState;
    const bool wasRecording = IsLoopRecording();
    if (state != PlayState::Stopped)
        StopNow();

    position = std::clamp<int64_t>(position, 0, mSongTransport.LengthInSamples());
    mSongTransport.SetSamplePosition(position);
    if (DRiffBay* songLayers = mSongLayersRiff)
        songLayers->GetTransport()->SetSamplePosition(position);
    if (IsSongLayersCurrent())
        mLoopTransport.SetSamplePosition(position);

    if (resume && state == PlayState::Song)
        mSongTransport.Play();
    else if (resume && state == PlayState::SongLayers && !wasRecording)
        mLoopTransport.Play();
}

void DRiffSwitcher::FastForward()
{
    if (!mSongPlaylist.IsEmpty())
        SetSongPosition(mSongPlaylist.NextEditStart(mSongTransport.GetSamplePosition() + 1), /*resume=*/true);
}

void DRiffSwitcher::Rewind()
{
    if (mSongPlaylist.IsEmpty())
        return;
    const int64_t position = mSongTransport.GetSamplePosition();
    const int64_t boundary = mSongPlaylist.NearestEditBoundary(position);
    const int64_t span = mSongPlaylist.NextEditStart(position) - boundary;
    const bool justEntered = position >= boundary && span > kRewindGraceDivisor * (position - boundary);
    SetSongPosition(PreviousEditStart(mSongPlaylist, justEntered ? boundary : position), /*resume=*/true);
}

} // namespace marrowfen
