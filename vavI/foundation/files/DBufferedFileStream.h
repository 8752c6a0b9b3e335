#pragma once

#include "foundation/files/DStream.h"

#include <atomic>
#include <memory>

namespace marrowfen {

class DMessage;
class DNode;
class DStreamBuffers;

/// Keeps the audio thread away from the disk: it reads from and writes to two rings, which the loop of a filler
/// node fills from and drains into an inner stream. A ring takes no memory until it is used.
///
/// In real time, Read, Write, Flush, SetLooping and an asynchronous Prime neither allocate nor wait for the disk.
/// The other operations may wait for it. One thread at a time reads, and one writes.
///
/// Destruction is safe at any time: work already asked for is still done, and the inner stream is closed after it.
/// Writes that no Flush has asked for may be lost.
class DBufferedFileStream : public DStream {
public:
    /// True: what the rings cannot serve is a miss. False, while rendering off-line: the caller waits for the disk.
    static inline std::atomic<bool> sRealTime{true};

    /// The read ring holds `size` bytes and the write ring twice that; `chunk` is the unit of disk work.
    /// The filler is borrowed. Without one, all work is done at once on the calling thread.
    DBufferedFileStream(std::unique_ptr<DStream> inner, StreamMode mode, std::string path, DNode* filler, int64_t size,
                        uint32_t chunk);
    ~DBufferedFileStream() override;

    bool IsOpen() const override;
    std::string GetPath() const override { return mPath; }
    bool Supports(StreamCapability capability) const override;
    /// The inner stream's length, without what still waits in the write ring.
    int64_t GetLength() override;

    /// Delivers all `count` bytes or none. The bytes of a miss are skipped, so that the stream keeps in step with
    /// its reader. Off-line, a failure of the inner stream is thrown. More than the ring holds is refused with 0.
    int64_t Read(void* destination, int64_t count) override;
    /// Bytes that find no room in real time are reported as written, and the file gets as many zeros in their
    /// place. More than the ring holds is refused with 0.
    int64_t Write(const void* source, int64_t count) override;
    /// A target outside the read ring empties both rings. From the end, the offset is subtracted.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    /// Moves to a position (a negative one stays put) and fills the read ring. Reads miss until an asynchronous
    /// prime is done. Does nothing to an empty stream, nor where the last prime went while nothing has been read since
    /// and its fill is done: then even a prime that waits touches no disk.
    virtual void Prime(bool async, int64_t position);
    /// Whether a prime to that position would touch no disk: the stream is closing, or the last prime went there, its
    /// fill is done and nothing has been read since. Never waits for the disk.
    bool IsPrimedAt(int64_t position) const;
    /// Ends a recording, on the filler's loop: the rest is written and the file ends there.
    virtual void Flush();

    /// Whether the last disk work failed, which the filler's loop has reported. Never waits.
    bool HasFailed() const;

    uint32_t GetChunkSize() const { return mChunk; }
    /// Whether a fill carries on from the start when it reaches the end. It does at first.
    void SetLooping(bool looping);

    /// Closes the inner stream on the filler's loop, behind all work asked for so far. The stream does nothing
    /// from then on, and its owner may drop it at once.
    void Close();
    /// Like Close, and then deletes the file unless something else has it open.
    void DeleteWithFile();

private:
    bool WaitAndRead(void* destination, int64_t count);
    bool HasFillerLoop() const;
    void RequestWork();
    void PostWork();
    void CloseBehindWork(bool deleteFile);

    const std::string mPath;
    DNode* const mFiller;
    const uint32_t mChunk;
    std::atomic<bool> mClosing{false};
    const std::shared_ptr<DStreamBuffers> mBuffers;
    /// Built once and posted again and again, so that asking for work allocates nothing.
    const std::shared_ptr<DMessage> mWorkMessage;
};

} // namespace marrowfen
