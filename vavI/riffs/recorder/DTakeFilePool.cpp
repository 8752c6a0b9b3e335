#include "riffs/recorder/DTakeFilePool.h"

#include "foundation/DException.h"
#include "foundation/DNode.h"
#include "foundation/StringUtilities.h"

#include <vector>

namespace marrowfen {

DTakeFilePool::DTakeFilePool(std::string folder, RecordFormat format, int channels, size_t size, DNode* filler)
    : mFolder(std::move(folder)), mFormat(format), mChannels(channels), mSize(size), mFiller(filler), mWanted(size)
{
}

DLayerStreamPtr DTakeFilePool::Create(const std::string& prefix) const
{
    return CreateTakeFile(prefix, mFormat, mChannels, mFiller);
}

void DTakeFilePool::SetFull(bool full)
{
    const size_t wanted = full ? mSize : 1;
    if (mWanted.exchange(wanted) == wanted)
        return;
    if (full)
        return Refill();
    if (mFiller)
        mFiller->Post([pool = shared_from_this()] { pool->TrimToWanted(); });
    else
        TrimToWanted();
}

void DTakeFilePool::Refill()
{
    if (!NeedsFile())
        return;
    if (mFiller)
        mFiller->Post([pool = shared_from_this()] { pool->FillStep(); });
    else
        FillStep();
}

// One file at a time, so that the streams of a riff that is playing get their turns in between.
void DTakeFilePool::FillStep()
{
    try {
        const DScopedLock filling(mFillLock);
        if (!NeedsFile())
            return;
        DLayerStreamPtr stream = CreateNext();
        const DScopedLock lock(mLock);
        mReady.push_back(std::move(stream));
    } catch (const DException& error) {
        return DException::Log(error);
    }
    Refill();
}

// The newest go, so that the oldest, which a take would have used first, stays.
void DTakeFilePool::TrimToWanted()
{
    std::vector<DLayerStreamPtr> spare;
    {
        const DScopedLock lock(mLock);
        while (mReady.size() > mWanted) {
            spare.push_back(std::move(mReady.back()));
            mReady.pop_back();
        }
    }
    for (DLayerStreamPtr& stream : spare)
        RetireLayerStream(std::move(stream), FileFate::Delete, mFiller);
}

bool DTakeFilePool::NeedsFile() const
{
    const DScopedLock lock(mLock);
    return !mClosed && mReady.size() < mWanted;
}

DLayerStreamPtr DTakeFilePool::CreateNext()
{
    return Create(mFolder + MakeTakeFilePrefix() + Int64ToString(mNextNumber++));
}

DLayerStreamPtr DTakeFilePool::Take()
{
    DLayerStreamPtr oldest;
    if (const DScopedLock lock(mLock); !mReady.empty()) {
        oldest = std::move(mReady.front());
        mReady.pop_front();
    }
    // The next take may come a pass later, and a pool at rest had only this one.
    Refill();
    return oldest ? oldest : CreateNext();
}

void DTakeFilePool::Close()
{
    const DScopedLock filling(mFillLock);
    const DScopedLock lock(mLock);
    mClosed = true;
    for (DLayerStreamPtr& stream : mReady)
        RetireLayerStream(std::move(stream), FileFate::Delete, mFiller);
    mReady.clear();
}

} // namespace marrowfen
