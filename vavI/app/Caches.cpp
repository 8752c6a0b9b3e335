#include "app/Caches.h"

#include "app/AppMessages.h"
#include "app/DWorkFolder.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DException.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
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

/// A riff file that cannot be read may name any of them.
bool HasUnsentTakes(const DWorkFolder& song)
{
    try {
        return DRiffBridge::HasUnsentFiles(song.Path(), song.LayerFiles());
    } catch (const DException&) {
        return true;
    }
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

std::vector<UnsentTakes> SetAsideUnsentTakes()
{
    std::vector<std::string> folders;
    DPath::Glob(GetTempFolder() + kLinkCacheFolder + "/*", folders);
    std::vector<UnsentTakes> found;
    for (const std::string& folder : folders) {
        const DWorkFolder song(WithTrailingSlash(folder));
        // A session writes the song file at each stop, and its clean end removes it.
        if (!IsDirectory(folder) || !DPath::IsFile(song.SongFile()))
            continue;
        if (HasUnsentTakes(song)) {
            found.push_back({song.Path(), song.SetAside()});
            if (found.back().keptIn.empty())
                continue;
        }
        song.RemoveSongAndRiffFiles();
    }
    return found;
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
