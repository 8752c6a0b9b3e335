#pragma once

#include <map>
#include <memory>
#include <string>

namespace marrowfen {

class DBitmap;

/// Pictures from the web, each downloaded and decoded once. Main thread only, and it never waits for the network:
/// while the answer is Pending, ask again from the view's timer.
///
///     SetTimer(DUrlBitmapCache::Instance().GetBitmap(mAddress, mPicture) == DUrlBitmapCache::Status::Pending);
class DUrlBitmapCache {
public:
    enum class Status { Ready, Pending, Failed };

    static DUrlBitmapCache& Instance();
    ~DUrlBitmapCache();

    /// Takes an address or a user-icon reference. The bitmap is left empty unless the picture is ready. A failure is
    /// not remembered: asking again after one starts another download.
    Status GetBitmap(const std::string& address, DBitmap& bitmap);

private:
    struct Download;

    DUrlBitmapCache();

    std::map<std::string, std::unique_ptr<Download>> mDownloads;
};

} // namespace marrowfen
