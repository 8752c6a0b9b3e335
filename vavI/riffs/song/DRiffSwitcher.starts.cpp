#include "riffs/song/DRiffSwitcher.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/RiffControl.h"

// A riff comes to rest primed where it will start again, but a start may come before the file loop has been there, as
// under a heavy load just after a take, or want the riff elsewhere: a riff that sounds and starts again, a song started
// anywhere. Such a start has the file loop prime the riff and is made once it is ready, a few milliseconds after the
// click, rather than read the layers in a block of its own, which the musician would hear as a crackle.

namespace marrowfen {

namespace {

/// Longer than the file loop takes even under a heavy load: a start that has waited this long goes ahead, and its
/// layers come in as the file loop catches up with them.
constexpr int64_t kLongestWaitForLayers = kEngineSampleRate / 4;

} // namespace

/// Seeks the riff, and starts it in the loop transport's mode once its layers are ready there.
void DRiffSwitcher::StartWhenPrimed(DRiffBay& riff, int64_t position)
{
    riff.SetPosition(kPrimeLater, position);
    if (MayWaitForLayers() && !riff.IsPrimedAt(position))
        return Await(AwaitedStart::PlayingRiff);
    TakeMode(*riff.GetTransport(), mLoopTransport.GetMode());
}

/// A render reads the layers however long the disk takes, and a wait would only put silence before the song.
bool DRiffSwitcher::MayWaitForLayers() const
{
    return mPatient && !DOfflineRender::IsActive();
}

void DRiffSwitcher::Await(AwaitedStart start)
{
    mAwaitedStart = start;
    mAwaitedStartPosted = false;
    mFramesAwaited = 0;
}

/// True when the start of the song, or of tape play, has to wait. Its riffs are being primed where the song position
/// has them begin, and the song stands still until they are ready.
bool DRiffSwitcher::AwaitSongRiffs(AwaitedStart start)
{
    const int64_t position = mSongTransport.GetSamplePosition();
    if (!MayWaitForLayers() || AreSongRiffsPrimedAt(position))
        return false;
    if (DRiffBay* songLayers = mSongLayersRiff)
        songLayers->SetPosition(kPrimeLater, position);
    if (const auto* edit = ActivePlaylist().EditHolding(position))
        edit->item->SetPosition(kPrimeLater, position - edit->start);
    Await(start);
    SetTransportPointer(nullptr);
    return true;
}

bool DRiffSwitcher::AreSongRiffsPrimedAt(int64_t position) const
{
    const DRiffBay* songLayers = mSongLayersRiff;
    const auto* edit = ActivePlaylist().EditHolding(position);
    return (!songLayers || songLayers->IsPrimedAt(position)) &&
           (!edit || edit->item->IsPrimedAt(position - edit->start));
}

void DRiffSwitcher::StepAwaitedStart(int64_t frames)
{
    const AwaitedStart start = mAwaitedStart;
    if (start == AwaitedStart::None || mAwaitedStartPosted)
        return;
    mFramesAwaited += frames;
    const bool patient = mFramesAwaited < kLongestWaitForLayers;
    if (patient && !AreAwaitedRiffsPrimed(start))
        return;

    // Made in the engine's next turn, as the request that it waited for was: its notices are then heard before the
    // block that it starts.
    const DAudioChange posting;
    mAwaitedStartPosted = true;
    Post([this, patient] { MakeAwaitedStart(patient); });
}

bool DRiffSwitcher::AreAwaitedRiffsPrimed(AwaitedStart start) const
{
    if (start == AwaitedStart::CountIn)
        return IsCountInReady();
    if (start != AwaitedStart::PlayingRiff)
        return AreSongRiffsPrimedAt(mSongTransport.GetSamplePosition());
    const DRiffBay* playing = mPlayingRiff;
    return !playing || playing->IsPrimedAt(playing->GetTransport()->GetSamplePosition());
}

void DRiffSwitcher::MakeAwaitedStart(bool patient)
{
    const AwaitedStart start = std::exchange(mAwaitedStart, AwaitedStart::None);
    mAwaitedStartPosted = false;
    mPatient = patient;
    const ScopeGuard patientAgain([this] { mPatient = true; });

    DRiffBay* playing = mPlayingRiff;
    if (start == AwaitedStart::Song || start == AwaitedStart::Tape) {
        if (start == AwaitedStart::Song)
            SongModeChanged(mSongTransport.GetMode());
        else if (IsSongLayersCurrent())
            TapeModeChanged(mLoopTransport.GetMode());
        if (!GetTransport()) // Stopped meanwhile.
            SetTransportPointer(&mLoopTransport);
    } else if (start == AwaitedStart::PlayingRiff && playing && mPlayState == PlayState::Loop &&
               !mLoopTransport.ModeIs(kModeStop) && playing->GetTransport()->ModeIs(kModeStop)) {
        StartWhenPrimed(*playing, playing->GetTransport()->GetSamplePosition());
        SyncLoopTransport();
    } else if (start == AwaitedStart::CountIn) {
        MakeAwaitedCountIn();
    }
}

} // namespace marrowfen
