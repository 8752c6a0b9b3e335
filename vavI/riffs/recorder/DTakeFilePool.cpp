#include "riffs/recorder/DTakeFilePool.h"

#include "foundation/DException.h"
#include "foundation/DNode.h"
#include "foundation/StringUtilities.h"

namespace marrowfen {

DTakeFilePool::DTakeFilePool(std::string folder, RecordFormat format, int channels, size_t size, DNode* filler)
    : mFolder(std::move(folder)), mFormat(format), mChannels(channels), mSize(size), mFiller(filler)
{
}

DLayerStreamPtr DTakeFilePool::Create(const std::string& prefix) const
{
    return CreateTakeFile(prefix, mFormat, mChannels, mFiller);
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

bool DTakeFilePool::NeedsFile() const
{
    const DScopedLock lock(mLock);
    return !mClosed && mReady.size() < mSize;
}

DLayerStreamPtr DTakeFilePool::CreateNext()
{
    return Create(mFolder + MakeTakeFilePrefix() + Int64ToString(mNextNumber++));
}

DLayerStreamPtr DTakeFilePool::Take()
{
    if (const DScopedLock lock(mLock); !mReady.empty()) {
        DLayerStreamPtr oldest = std::move(mReady.front());
        mReady.pop_front();
        return oldest;
    }
    return CreateNext();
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
