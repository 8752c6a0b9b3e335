/*
 * Turns blocks of transport ticks into sounding slices of one shared loop. Render lets
 * ScheduleBlock cut the block into stretches that lie within the loop, and ScheduleSlices starts a
 * voice for each slice found there. Only then are the voices mixed and the position moved on, so a
 * new slice sounds in the block it falls in. While the DRexFile holds no slices the position runs
 * on in silence.
 */
#include "backing/DMultiRexPlayer.h"

#include "backing/DRexFile.h"
#include "engine/DEngineSettings.h"
#include "foundation/files/PathNames.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

// Enough for a ride cymbal in sixteenths at the fastest tempo, with the rest of the kit around it.
constexpr size_t kMostVoices = 128;

// Divided by the tempo it gives the seconds of a quarter note: 60000 / 120000 is 0.5, so a tempo
// counts thousandths of a beat per minute.
constexpr double kSecondsPerTempoUnit = 60000.0;

// A slice that falls exactly on a sample must not slip to the one before through rounding.
constexpr double kRoundingAllowance = 1e-4;

} // namespace

std::unique_ptr<DMultiRexPlayer> DMultiRexPlayer::Create(const std::string& path, int32_t loopTicks)
{
    if (path.empty())
        return nullptr;
    return std::make_unique<DMultiRexPlayer>(DRexFile::Share(path, loopTicks));
}

DMultiRexPlayer::DMultiRexPlayer(std::shared_ptr<DRexFile> file)
    : mFile(std::move(file)),
      mChannelCount(mFile->ChannelCount()),
      mLoopTicks(mFile->LoopTicks()),
      mClock(kDefaultTempo, kEngineSampleRate)
{
    // Together with the limit in StartVoice, this keeps push_back from allocating on the audio
    // thread.
    mVoices.reserve(kMostVoices);
}

void DMultiRexPlayer::RequestLoad(DNode* loader)
{
    // The flag makes a player count at most once in the file's load count, however often it asks.
    if (!mDisposed && !mHoldsLoad.exchange(true))
        mFile->RequestLoad(loader);
}

void DMultiRexPlayer::RequestUnload(DNode* loader)
{
    if (!mDisposed && mHoldsLoad.exchange(false))
        mFile->RequestUnload(loader);
}

bool DMultiRexPlayer::IsLoading() const
{
    return mFile->IsLoading();
}

std::string DMultiRexPlayer::GetName() const
{
    return BaseNameOf(mFile->Path());
}

const std::string& DMultiRexPlayer::GetPath() const
{
    return mFile->Path();
}

bool DMultiRexPlayer::IsDamaged() const
{
    return mFile->IsDamaged();
}

void DMultiRexPlayer::Start(int64_t tick)
{
    mPosition = Wrapped(tick);
    // A start delay must be set after this call, which clears it.
    mStartDelay = 0;
    mStopped = false;
}

void DMultiRexPlayer::StartRange(int64_t from, int64_t to)
{
    Flush();
    if (mLoopTicks == 0) {
        mPosition = from;
        return;
    }
    Start(from);
    mRemaining = to - from;
}

void DMultiRexPlayer::StopAndFlush()
{
    Stop();
    Flush();
}

void DMultiRexPlayer::Render(TDSP::TBuffer& left, TDSP::TBuffer& right, uint32_t ticks, float leftGain, float rightGain,
                             double phase)
{
    if (!mStopped)
        ScheduleBlock(ticks, phase);

    for (Voice& voice : mVoices) {
        voice.left.Render(left, leftGain);
        voice.right.Render(right, rightGain);
    }
    std::erase_if(mVoices, [](const Voice& voice) { return voice.left.IsDone(); });

    mPosition = Wrapped(mPosition + ticks);
    if (mRemaining > 0) {
        // With 30 ticks remaining and a block of 50, only slices in the first 30 are started; the
        // count then falls to -20 and the player stops.
        mRemaining -= ticks;
        if (mRemaining <= 0)
            Stop();
    }
}

void DMultiRexPlayer::ScheduleBlock(int64_t ticks, double phase)
{
    const int64_t end = mRemaining > 0 ? std::min(mRemaining, ticks) : ticks;
    int64_t done = std::min<int64_t>(mStartDelay, ticks);
    mStartDelay -= static_cast<uint32_t>(done);

    while (done < end) {
        const int64_t from = Wrapped(mPosition + done);
        // In a loop of 3840 ticks, a block of 20 at position 3830 is split into [3830, 3840) and
        // [0, 10).
        const int64_t count = mLoopTicks > 0 ? std::min(end - done, mLoopTicks - from) : end - done;
        ScheduleSlices(from, from + count, static_cast<double>(done) - phase);
        done += count;
    }
}

void DMultiRexPlayer::ScheduleSlices(int64_t from, int64_t to, double shift)
{
    const double samplesPerTick =
        mClock.GetSampleRate() * kSecondsPerTempoUnit / (static_cast<double>(mClock.GetTempo()) * kTicksPerQuarterNote);
    const auto slices = mFile->Slices().Read();
    for (const DRexSlice& slice : *slices) {
        if (slice.tick < from || slice.tick >= to)
            continue;
        // A slice on the block's first tick may have been due a sample or two ago. It then loses that much of its
        // fade-in, and stays in time.
        const double delay = (static_cast<double>(slice.tick - from) + shift) * samplesPerTick;
        // At 2.5 samples a tick, a phase of 0.4 gives a slice on the first tick a delay of -1, so
        // its voice begins at sample 1.
        StartVoice(slice, static_cast<int64_t>(std::floor(delay + kRoundingAllowance)));
    }
}

void DMultiRexPlayer::StartVoice(const DRexSlice& slice, int64_t delay)
{
    if (mVoices.size() == kMostVoices)
        mVoices.erase(mVoices.begin());

    mVoices.push_back({DBufferPlayer(slice.left, slice.frames), DBufferPlayer(slice.right, slice.frames)});
    mVoices.back().left.SetPosition(-delay);
    mVoices.back().right.SetPosition(-delay);
}

} // namespace marrowfen
