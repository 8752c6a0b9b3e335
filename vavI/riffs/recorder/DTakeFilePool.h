#pragma once

#include "foundation/DLock.h"
#include "riffs/recorder/LayerFiles.h"

#include <atomic>
#include <deque>

namespace marrowfen {

/// Take files that are made ahead of time on the filler's loop, so that starting a take needs no disk.
/// Queued work shares the pool with its recorder. Any thread may use it.
class DTakeFilePool : public std::enable_shared_from_this<DTakeFilePool> {
public:
    DTakeFilePool(std::string folder, RecordFormat format, int channels, size_t size, DNode* filler);

    /// Makes one file, which is not of the pool. Throws DException.
    DLayerStreamPtr Create(const std::string& prefix) const;

    /// Has the pool topped up. A failure is only logged: the user hears of it when a take finds no file.
    void Refill();
    /// The oldest file, or when none is ready one made on the spot. Throws DException when that fails.
    DLayerStreamPtr Take();
    /// Deletes the files that were never used, and makes no more.
    void Close();

private:
    void FillStep();
    bool NeedsFile() const;
    DLayerStreamPtr CreateNext();

    const std::string mFolder;
    const RecordFormat mFormat;
    const int mChannels;
    const size_t mSize;
    DNode* const mFiller;
    std::atomic<int64_t> mNextNumber = 0;

    /// Held while a file is being made for the pool, so that none appears after Close.
    DLock mFillLock{"take files: fill"};
    /// Guards the rest, and is never held across disk work.
    mutable DLock mLock{"take files"};
    std::deque<DLayerStreamPtr> mReady;
    bool mClosed = false;
};

} // namespace marrowfen
