#include "foundation/files/DStreamBuffers.h"

#include "foundation/DException.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace marrowfen {

DStreamBuffers::DStreamBuffers(std::unique_ptr<DStream> inner, StreamMode mode, int64_t size, int64_t chunk)
    : mMode(mode),
      mChunk(std::max<int64_t>(1, std::min(chunk, size))),
      mInner(std::move(inner)),
      mReadRing(size),
      mWriteRing(2 * size),
      mHeadStart(std::max(mChunk, size / 2))
{
}

int64_t DStreamBuffers::Available() const
{
    const std::lock_guard lock(mRingMutex);
    return mReadRing.Used();
}

bool DStreamBuffers::TryRead(void* destination, int64_t count)
{
    const std::lock_guard lock(mRingMutex);
    mFillWanted = true;
    mReaderAway = false;
    if (mPrimePosition)
        return false;
    DiscardSkipped();
    if (count > mReadRing.Used())
        return false;
    mReadRing.Pop(static_cast<char*>(destination), count);
    mPrimedAt.reset();
    return true;
}

bool DStreamBuffers::TryWrite(const void* source, int64_t count)
{
    const std::lock_guard lock(mRingMutex);
    // While zeros are owed nothing may overtake them, or it would lie too early in the take.
    if (mMissed > 0 || count > mWriteRing.Free())
        return false;
    mWriteRing.Push(static_cast<const char*>(source), count);
    mPrimedAt.reset();
    return true;
}

void DStreamBuffers::MissRead(int64_t count)
{
    const std::lock_guard lock(mRingMutex);
    mSkip += count;
    mReaderAway = false;
    mPrimedAt.reset();
}

void DStreamBuffers::MissWrite(int64_t count)
{
    const std::lock_guard lock(mRingMutex);
    mMissed += count;
    mPrimedAt.reset();
}

bool DStreamBuffers::WantsFill() const
{
    const std::lock_guard lock(mRingMutex);
    return mReadRing.Free() + mSkip >= mChunk;
}

bool DStreamBuffers::WantsFlush() const
{
    const std::lock_guard lock(mRingMutex);
    return mWriteRing.Used() >= mChunk || mMissed > 0;
}

void DStreamBuffers::RequestPrime(int64_t position)
{
    const std::lock_guard lock(mRingMutex);
    mFillWanted = true;
    if (position < 0)
        return;
    mPrimePosition = position;
    mReaderAway = true;
    mPrimeFollowsWrites = HasUnwrittenBytes() || mCompletionWanted;
    ++mPrimeSerial;
    mPrimedAt.reset();
    mFilledToEnd = false;
    // What was missed at the old position says nothing about the new one.
    mSkip = 0;
}

bool DStreamBuffers::IsPrimedAt(int64_t position) const
{
    const std::lock_guard lock(mRingMutex);
    return !mPrimePosition && mPrimedAt == position &&
           (mReadRing.Used() >= mHeadStart || mReadRing.Free() < mChunk || mFilledToEnd);
}

void DStreamBuffers::RequestCompletion()
{
    const std::lock_guard lock(mRingMutex);
    mCompletionWanted = true;
    mPrimedAt.reset();
}

void DStreamBuffers::DiscardSkipped()
{
    const int64_t count = std::min(mSkip, mReadRing.Used());
    mReadRing.Discard(count);
    mSkip -= count;
}

void DStreamBuffers::Work()
{
    mWorkQueued = false;
    const std::lock_guard disk(mDiskMutex);
    const bool alreadyReported = mFailed;
    try {
        Service(0);
    } catch (const DException&) {
        // On a full disk every block asks again. The user needs to hear of it once.
        if (!alreadyReported)
            throw;
    }
}

void DStreamBuffers::WorkNow(int64_t needed)
{
    const std::lock_guard disk(mDiskMutex);
    Service(needed);
}

void DStreamBuffers::Service(int64_t needed)
{
    if (!mInner)
        return;
    try {
        if (mFailed)
            mInner->Seek(mWritePosition.value_or(mFillPosition), SeekOrigin::Start);
        FinishRequests();
        Fill(needed);
        mFailed = false;
    } catch (...) {
        mFailed = true;
        throw;
    }
}

void DStreamBuffers::FinishRequests()
{
    std::unique_lock lock(mRingMutex);
    const bool primeFirst = !mPrimeFollowsWrites;
    const bool complete = mCompletionWanted;
    lock.unlock();

    if (primeFirst)
        ApplyPrime();
    FlushWrites();
    if (complete)
        CompleteRecording();
    ApplyPrime();
}

void DStreamBuffers::ApplyPrime()
{
    std::unique_lock lock(mRingMutex);
    // A recording keeps the inner stream until it is complete.
    if (!mPrimePosition || mWritePosition || (mPrimeFollowsWrites && HasUnwrittenBytes()))
        return;
    const int64_t position = *mPrimePosition;
    const uint64_t serial = mPrimeSerial;
    lock.unlock();

    // Past the end there is nothing to play until the loop comes round, so the start is what must be ready.
    if (const int64_t length = mInner->GetLength(); length > 0)
        MoveTo(position < length ? position : 0);

    lock.lock();
    if (serial == mPrimeSerial) {
        mPrimePosition.reset();
        mPrimedAt = position;
    }
}

void DStreamBuffers::MoveTo(int64_t position)
{
    std::unique_lock lock(mRingMutex);
    const int64_t ahead = mFillPosition - position;
    if (ahead >= 0 && ahead <= mReadRing.Used())
        return mReadRing.Discard(mReadRing.Used() - ahead);
    mReadRing.Clear();
    lock.unlock();

    mFillPosition = position;
    mInner->Seek(position, SeekOrigin::Start);
}

int64_t DStreamBuffers::Seek(int64_t offset, SeekOrigin origin)
{
    const std::lock_guard disk(mDiskMutex);
    if (!mInner)
        return 0;

    std::unique_lock lock(mRingMutex);
    const bool takeIsEnding = mCompletionWanted;
    lock.unlock();
    // Flush has promised these bytes to the file, though the filler may not have come to them yet.
    if (takeIsEnding)
        FinishRequests();

    const int64_t target = origin == SeekOrigin::Start     ? offset
                           : origin == SeekOrigin::Current ? mFillPosition + offset
                                                           : mInner->GetLength() - offset;
    lock.lock();
    mSkip = 0;
    mPrimePosition.reset();
    mPrimedAt.reset();
    const bool leavesRing = target > mFillPosition || target < mFillPosition - mReadRing.Used();
    if (leavesRing)
        mWriteRing.Clear();
    lock.unlock();

    MoveTo(target);
    if (leavesRing && mWritePosition)
        mWritePosition = target;
    return target;
}

void DStreamBuffers::ApplySkip()
{
    std::unique_lock lock(mRingMutex);
    if (mPrimePosition)
        return;
    DiscardSkipped();
    const int64_t skip = std::exchange(mSkip, 0);
    lock.unlock();
    if (skip == 0)
        return;
    mFillPosition = (mFillPosition + skip) % std::max<int64_t>(1, mInner->GetLength());
    mInner->Seek(mFillPosition, SeekOrigin::Start);
}

void DStreamBuffers::Fill(int64_t needed)
{
    std::unique_lock lock(mRingMutex);
    if (mWritePosition || HasUnwrittenBytes() || mPrimePosition || !std::exchange(mFillWanted, false))
        return;
    lock.unlock();
    if (mMode == StreamMode::Write || mInner->GetLength() == 0)
        return MarkFilledToEnd();
    ApplySkip();

    lock.lock();
    int64_t remaining = mReadRing.Free() / mChunk * mChunk;
    if (mReaderAway)
        remaining = std::clamp(mHeadStart - mReadRing.Used(), int64_t{0}, remaining);
    if (mReadRing.Used() + remaining < needed)
        remaining = mReadRing.Free();

    // Chunk by chunk, so that a reader who is waiting gets the first one soon.
    for (bool justRewound = false; remaining > 0;) {
        const std::span<char> run = mReadRing.FreeRun();
        lock.unlock();
        const int64_t count = mInner->Read(run.data(), std::min({remaining, mChunk, std::ssize(run)}));
        if (count > 0) {
            mFillPosition += count;
            remaining -= count;
        } else {
            mFillPosition = 0;
            mInner->Rewind();
            if (justRewound || !mLooping)
                return MarkFilledToEnd();
        }
        justRewound = count <= 0;
        lock.lock();
        mReadRing.Extend(std::max<int64_t>(count, 0));
    }
}

// A stream that does not go round, or has nothing to give, leaves room in the ring that no fill can use.
void DStreamBuffers::MarkFilledToEnd()
{
    const std::lock_guard lock(mRingMutex);
    mFilledToEnd = true;
}

void DStreamBuffers::FlushWrites()
{
    std::unique_lock lock(mRingMutex);
    if (!HasUnwrittenBytes())
        return;
    lock.unlock();
    if (!mWritePosition)
        BeginRecording();

    for (lock.lock(); HasUnwrittenBytes();) {
        const std::span<const char> run = mWriteRing.UsedRun();
        const int64_t zeroCount = run.empty() ? std::min(mMissed, mChunk) : 0;
        lock.unlock();
        WriteToInner(run.empty() ? std::span<const char>(std::vector<char>(zeroCount)) : run);
        lock.lock();
        mWriteRing.Discard(std::ssize(run));
        mMissed -= zeroCount;
    }
}

void DStreamBuffers::BeginRecording()
{
    std::unique_lock lock(mRingMutex);
    const int64_t readAhead = mReadRing.Used();
    mReadRing.Clear();
    lock.unlock();

    // Writing starts where the reader stands, not where the fill has run to.
    if (readAhead > 0) {
        mFillPosition -= readAhead;
        if (const int64_t length = mInner->GetLength(); mFillPosition < 0 && length > 0)
            mFillPosition = (mFillPosition % length + length) % length;
        mInner->Seek(mFillPosition, SeekOrigin::Start);
    }
    mWritePosition = mFillPosition;
}

void DStreamBuffers::WriteToInner(std::span<const char> bytes)
{
    for (std::span<const char> rest = bytes; !rest.empty();) {
        const int64_t count = mInner->Write(rest.data(), std::ssize(rest));
        if (count <= 0)
            throw DException("File Write Failed.");
        rest = rest.subspan(std::min(count, std::ssize(rest)));
    }

    // The start of a take also goes into the read ring, so that it can play the moment the loop comes round.
    if (mMode == StreamMode::ReadWrite && mFillPosition == *mWritePosition) {
        const std::lock_guard lock(mRingMutex);
        const int64_t count = std::min(std::ssize(bytes), mReadRing.Free());
        mReadRing.Push(bytes.data(), count);
        mFillPosition += count;
    }
    *mWritePosition += std::ssize(bytes);
}

void DStreamBuffers::CompleteRecording()
{
    // With no recording the inner stream stands where playback left it, and must not be cut there.
    if (mWritePosition) {
        mInner->Truncate();
        if (mMode != StreamMode::ReadWrite)
            mFillPosition = *mWritePosition;
        mWritePosition.reset();
        mInner->Seek(mFillPosition, SeekOrigin::Start);
    }
    const std::lock_guard lock(mRingMutex);
    mCompletionWanted = false;
}

void DStreamBuffers::CloseInner()
{
    const std::lock_guard disk(mDiskMutex);
    mInner.reset();
}

bool DStreamBuffers::IsOpen() const
{
    const std::lock_guard disk(mDiskMutex);
    return mInner && mInner->IsOpen();
}

bool DStreamBuffers::Supports(StreamCapability capability) const
{
    const std::lock_guard disk(mDiskMutex);
    return mInner && mInner->Supports(capability);
}

int64_t DStreamBuffers::GetLength() const
{
    const std::lock_guard disk(mDiskMutex);
    return mInner ? mInner->GetLength() : 0;
}

} // namespace marrowfen
