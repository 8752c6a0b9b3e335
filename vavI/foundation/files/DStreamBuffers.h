#pragma once

#include "foundation/DLock.h"
#include "foundation/files/DByteRing.h"
#include "foundation/files/DStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace marrowfen {

/// The inside of a DBufferedFileStream: the inner stream, the two rings and the disk work that is wanted.
/// The stream shares it with its queued messages, so that work on the filler's loop never finds it gone.
///
/// There are two locks. The ring lock is held only to copy memory and count, never across a call of the inner
/// stream; it is all that the audio thread takes, and the filler that holds it inherits the priority of an audio
/// thread that waits for it. The disk lock comes first, and guards the inner stream.
class DStreamBuffers {
public:
    DStreamBuffers(std::unique_ptr<DStream> inner, StreamMode mode, int64_t size, int64_t chunk);

    // These take only the ring lock.

    int64_t ReadCapacity() const { return mReadRing.Capacity(); }
    int64_t WriteCapacity() const { return mWriteRing.Capacity(); }

    int64_t Available() const;

    /// All of the bytes or none.
    bool TryRead(void* destination, int64_t count);
    bool TryWrite(const void* source, int64_t count);
    /// Counts bytes that the caller goes on without.
    void MissRead(int64_t count);
    void MissWrite(int64_t count);

    /// Whether a chunk is free in the read ring, or waits in the write ring.
    bool WantsFill() const;
    bool WantsFlush() const;

    void SetLooping(bool looping) { mLooping = looping; }
    void RequestPrime(int64_t position);
    /// Whether a prime to that position would find nothing to do: the last one went there, its fill is done (the ring
    /// holds a head start, or the stream has no more to give), and nothing has been read since.
    bool IsPrimedAt(int64_t position) const;
    void RequestCompletion();
    /// True for the one caller that must now queue Work; any later request is served by that same run.
    bool ClaimWork() { return !mWorkQueued.exchange(true); }
    /// For the caller whose claim could not queue Work: the next request claims it again.
    void ReleaseWorkClaim() { mWorkQueued = false; }

    /// Whether the last disk work failed. Any thread.
    bool HasFailed() const { return mFailed; }

    // These wait for the disk, and throw what the inner stream throws.

    /// Does whatever is wanted. A failure that goes on is thrown only the first time.
    void Work();
    /// The same for a caller that waits: every failure is thrown. `needed` bytes are read even if they are no chunk.
    void WorkNow(int64_t needed = 0);
    int64_t Seek(int64_t offset, SeekOrigin origin);
    void CloseInner();

    bool IsOpen() const;
    bool Supports(StreamCapability capability) const;
    int64_t GetLength() const;

private:
    // These need the disk lock.
    void Service(int64_t needed);
    void FinishRequests();
    void ApplyPrime();
    void MoveTo(int64_t position);
    void ApplySkip();
    void Fill(int64_t needed);
    void MarkFilledToEnd();
    void FlushWrites();
    void BeginRecording();
    void WriteToInner(std::span<const char> bytes);
    void CompleteRecording();

    // These need the ring lock.
    void DiscardSkipped();
    bool HasUnwrittenBytes() const { return mWriteRing.Used() > 0 || mMissed > 0; }

    const StreamMode mMode;
    const int64_t mChunk;
    std::atomic<bool> mLooping = true;
    std::atomic<bool> mWorkQueued = false;

    mutable std::mutex mDiskMutex;
    std::unique_ptr<DStream> mInner;
    /// Where the byte after the last one in the read ring lies in the inner stream.
    int64_t mFillPosition = 0;
    /// Where the next byte goes, for as long as a recording is being written.
    std::optional<int64_t> mWritePosition;
    /// After a failure the inner stream stands nobody knows where.
    std::atomic<bool> mFailed = false;

    mutable DPriorityMutex mRingMutex;
    DByteRing mReadRing;
    DByteRing mWriteRing;
    /// Bytes that the reader has gone past without getting them.
    int64_t mSkip = 0;
    /// Zeros that belong behind what the write ring holds.
    int64_t mMissed = 0;
    bool mFillWanted = false;
    bool mCompletionWanted = false;
    std::optional<int64_t> mPrimePosition;
    bool mPrimeFollowsWrites = false;
    /// Counts the primes, so that one that overtakes another is not taken for done.
    uint64_t mPrimeSerial = 0;
    /// Where the last prime left the read ring, until something is taken from it or it is moved.
    std::optional<int64_t> mPrimedAt;
    /// Whether the fill since the last prime stopped at the end of the stream, short of a full ring.
    bool mFilledToEnd = false;
    /// From a prime until the reader comes, the ring is filled only this far: a song holds hundreds of layers standing
    /// still, and the rest of each ring would be read from disk and held for nothing. It lasts the reader for far
    /// longer than the filler takes to top the ring up once reading begins.
    const int64_t mHeadStart;
    bool mReaderAway = false;
};

} // namespace marrowfen
