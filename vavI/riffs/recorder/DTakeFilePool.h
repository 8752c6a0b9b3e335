#pragma once

#include "foundation/DLock.h"
#include "riffs/recorder/LayerFiles.h"

#include <atomic>
#include <deque>

namespace marrowfen {

/// Take files that are made ahead of time on the filler's loop, so that starting a take needs no disk. A full pool,
/// as a new one is, keeps `size`; one at rest keeps the one file that a take begun as soon as its riff is chosen
/// needs, since a song of thousands of riffs, each full, would hold more files open than a process may.
/// Queued work shares the pool with its recorder. Any thread may use it.
class DTakeFilePool : public std::enable_shared_from_this<DTakeFilePool> {
public:
    DTakeFilePool(std::string folder, RecordFormat format, int channels, size_t size, DNode* filler);

    /// Files to its full size, or lets those beyond the one at rest go; either on the filler's loop.
    void SetFull(bool full);

    /// Makes one file, which is not of the pool. Throws DException.
    DLayerStreamPtr Create(const std::string& prefix) const;

    /// Has the pool topped up. A failure is only logged: the user hears of it when a take finds no file.
    void Refill();
    /// The oldest file, or when none is ready one made on the spot, and has the pool topped up. Throws DException when
    /// making one fails.
    DLayerStreamPtr Take();
    /// Deletes the files that were never used, and makes no more.
    void Close();

private:
    void FillStep();
    void TrimToWanted();
    bool NeedsFile() const;
    DLayerStreamPtr CreateNext();

    const std::string mFolder;
    const RecordFormat mFormat;
    const int mChannels;
    const size_t mSize;
    DNode* const mFiller;
    std::atomic<size_t> mWanted;
    std::atomic<int64_t> mNextNumber = 0;

    /// Held while a file is being made for the pool, so that none appears after Close.
    DLock mFillLock{"take files: fill"};
    /// Guards the rest, and is never held across disk work.
    mutable DLock mLock{"take files"};
    std::deque<DLayerStreamPtr> mReady;
    bool mClosed = false;
};

} // namespace marrowfen
