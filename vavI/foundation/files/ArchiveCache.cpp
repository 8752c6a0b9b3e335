#include "foundation/files/ArchiveCache.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DException.h"
#include "foundation/files/DZipArchive.h"

#include <map>
#include <sys/stat.h>
#include <tuple>

namespace marrowfen::ArchiveCache {

namespace {

/// The path, and what tells this file from an earlier one there: device, inode, size and time of change.
using Key = std::tuple<std::string, dev_t, ino_t, off_t, time_t, long>;

std::mutex sMutex;
std::map<Key, std::weak_ptr<DZipArchive>> sArchives;

} // namespace

std::shared_ptr<DZipArchive> Open(const std::string& path)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return nullptr;
    const Key key{path, status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};

    const std::lock_guard lock(sMutex);
    std::erase_if(sArchives, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<DZipArchive>& cached = sArchives[key];
    std::shared_ptr<DZipArchive> archive = cached.lock();
    try {
        if (!archive)
            cached = archive = DZipArchive::Open(path);
    } catch (const DException& error) {
        DException::Log(error);
    }
    return archive;
}

void Release(std::shared_ptr<DZipArchive>& archive)
{
    archive.reset();
}

} // namespace marrowfen::ArchiveCache
