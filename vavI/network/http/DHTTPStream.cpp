/*
 * Serves an HTTP address as a stream, either from a file in the download cache or from a running
 * transfer. The constructor fills at most one of the two pointers, and the other methods go by
 * which one is set. With neither, the fetch has failed and reads give nothing.
 */
#include "network/http/DHTTPStream.h"

#include "foundation/files/DFileStream.h"
#include "network/http/DHTTPTransfer.h"
#include "network/http/DownloadCache.h"

#include <algorithm>

namespace marrowfen {

DHTTPStream::DHTTPStream(std::string address, const HTTPLimits& limits, Caching caching)
    : mAddress(std::move(address)), mLimits(limits), mCaching(caching)
{
    if (mCaching == Caching::Direct)
        mTransfer = std::make_unique<DHTTPTransfer>(mAddress, mLimits);
    else if (FetchIntoCache(mAddress, mLimits))
        mCachedFile = DFileStream::Open(DownloadCachePath(mAddress), StreamMode::Read);
}

DHTTPStream::~DHTTPStream()
{
    // The file is closed before the eviction deletes it.
    mCachedFile.reset();
    if (mCaching == Caching::Discard)
        Evict(mAddress);
}

void DHTTPStream::Evict(const std::string& address)
{
    EvictFromCache(address);
}

bool DHTTPStream::Failed() const
{
    return mTransfer ? mTransfer->Failed() : !mCachedFile;
}

int64_t DHTTPStream::GetLength()
{
    if (Failed())
        return 0;
    return mTransfer ? mTransfer->Length() : mCachedFile->GetLength();
}

int64_t DHTTPStream::Read(void* destination, int64_t count)
{
    if (mTransfer)
        return mTransfer->Read(destination, count);
    return mCachedFile ? mCachedFile->Read(destination, count) : 0;
}

int64_t DHTTPStream::Seek(int64_t offset, SeekOrigin origin)
{
    if (!mTransfer)
        return mCachedFile ? mCachedFile->Seek(offset, origin) : 0;
    if (origin == SeekOrigin::Start)
        return SeekTransfer(offset);
    return SeekTransfer(offset + (origin == SeekOrigin::Current ? mTransfer->Position() : GetLength()));
}

// A transfer only runs forwards: going back means asking again.
int64_t DHTTPStream::SeekTransfer(int64_t position)
{
    if (position < mTransfer->Position())
        mTransfer = std::make_unique<DHTTPTransfer>(mAddress, mLimits);
    char skipped[16 * 1024];
    // From 0 to 40000 this drops 16384, 16384 and 7232 bytes; the next read asks for 0 and ends
    // the loop. A position past the end stops at the end, and a negative one at 0.
    while (mTransfer->Read(skipped, std::min<int64_t>(position - mTransfer->Position(), sizeof skipped)) > 0) {
    }
    return mTransfer->Position();
}

} // namespace marrowfen
