#include "controls/DUrlBitmapCache.h"

#include "foundation/DThread.h"
#include "foundation/ScopeGuard.h"
#include "network/ServiceAddresses.h"
#include "network/http/DHTTPStream.h"
#include "network/http/DHTTPTransfer.h"
#include "windowing/MainLoop.h"
#include "windowing/graphics/DBitmap.h"

#include <atomic>

namespace marrowfen {

struct DUrlBitmapCache::Download {
    explicit Download(const std::string& address) : thread("urlbitmap", [this, address] { Fetch(address); }) {}

    void Fetch(const std::string& address)
    {
        const ScopeGuard finish([this] { finished = true; });
        if (DHTTPStream stream(address, kPictureLimits); !stream.Failed())
            picture.LoadFromStream(stream);
        // An error page must not stand in for the picture for good.
        if (!picture.IsValid())
            DHTTPStream::Evict(address);
    }

    DBitmap picture; // The thread's own until it has finished.
    std::atomic<bool> finished = false;
    DThread thread;
};

// Its downloads may still be running when it is destroyed at exit, so the network must last longer.
DUrlBitmapCache::DUrlBitmapCache()
{
    DHTTPTransfer::Start();
}

DUrlBitmapCache::~DUrlBitmapCache() = default;

DUrlBitmapCache& DUrlBitmapCache::Instance()
{
    static DUrlBitmapCache cache;
    return cache;
}

DUrlBitmapCache::Status DUrlBitmapCache::GetBitmap(const std::string& address, DBitmap& bitmap)
{
    MainLoop::AssertMainThread("DUrlBitmapCache::GetBitmap");
    bitmap.Reset();
    const std::string url = UserIconUrlFromReference(address);
    if (url.empty())
        return Status::Failed;
    std::unique_ptr<Download>& download = mDownloads[url];
    if (!download)
        download = std::make_unique<Download>(url);
    if (!download->finished)
        return Status::Pending;
    if (!download->picture.IsValid()) {
        mDownloads.erase(url);
        return Status::Failed;
    }
    bitmap.Reference(download->picture);
    return Status::Ready;
}

} // namespace marrowfen
