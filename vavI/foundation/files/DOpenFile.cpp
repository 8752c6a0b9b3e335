/*
 * Keeps one process-wide list of the files in use, as device and inode pairs. Constructors add a
 * pair, the destructor takes it out, and UnlinkUnlessOpen consults the list before it deletes, all
 * under one mutex.
 */
#include "foundation/files/DOpenFile.h"

#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

using FileIdentity = std::pair<uint64_t, uint64_t>;

struct OpenFiles {
    std::mutex mutex;
    // A file opened twice is listed twice, so it stays protected until the second holder is gone.
    std::multiset<FileIdentity> identities;
};

OpenFiles& Registry()
{
    // Never destroyed: streams and background deletions may outlive the other statics.
    static auto* const files = new OpenFiles;
    return *files;
}

FileIdentity Register(const struct stat& status)
{
    const std::lock_guard lock(Registry().mutex);
    return *Registry().identities.emplace(status.st_dev, status.st_ino);
}

} // namespace

DOpenFile::DOpenFile(int descriptor)
{
    if (struct stat status; fstat(descriptor, &status) == 0)
        mDeviceAndInode = Register(status);
}

DOpenFile::DOpenFile(const std::string& path)
{
    if (struct stat status; stat(path.c_str(), &status) == 0)
        mDeviceAndInode = Register(status);
}

DOpenFile::~DOpenFile()
{
    OpenFiles& files = Registry();
    const std::lock_guard lock(files.mutex);
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // holders.
    if (const auto found = files.identities.find(mDeviceAndInode); found != files.identities.end())
        files.identities.erase(found);
}

bool DOpenFile::UnlinkUnlessOpen(const std::string& path)
{
    OpenFiles& files = Registry();
    // The lock is held until after the unlink, so that no file can be registered between the check
    // and its removal.
    const std::lock_guard lock(files.mutex);
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || files.identities.contains({status.st_dev, status.st_ino}))
        return false;
    return unlink(path.c_str()) == 0;
}

} // namespace marrowfen
