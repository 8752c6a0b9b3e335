#include "app/Caches.h"

#include "app/AppMessages.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "network/http/DownloadCache.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr size_t kMostCachedSongs = 8;

// Not in the background: the next download would land in a folder that is being deleted.
void DeleteDownloadCache()
{
    DeleteTree(GetTempFolder() + kDownloadCacheName, false);
}

} // namespace

void DeleteLinkCache()
{
    DeleteTree(GetTempFolder() + kLinkCacheFolder, false);
}

void DeleteCaches()
{
    DeleteLinkCache();
    DeleteDownloadCache();
}

void CleanLinkCache()
{
    std::vector<std::string> songs;
    DPath::Glob(GetTempFolder() + kLinkCacheFolder + "/fretgrove*", songs);
    if (songs.size() <= kMostCachedSongs)
        return;

    DPath::Delete(*std::min_element(songs.begin(), songs.end(), [](const std::string& a, const std::string& b) {
        return GetLastAccessTime(a) < GetLastAccessTime(b);
    }));
    DeleteDownloadCache();
}

} // namespace marrowfen
