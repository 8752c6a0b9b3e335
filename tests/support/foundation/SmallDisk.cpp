/*
 * Mounts a 32 MB tmpfs over a folder, so that a test can run out of disk space and get it back.
 * The folder's name must end in a slash, as the filler's name is appended directly.
 */
#include "SmallDisk.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"

#include <sched.h>
#include <sys/mount.h>

#include <stdexcept>
#include <utility>

namespace marrowfen::test {

SmallDisk::SmallDisk() : SmallDisk(GetTempFolder()) {}

SmallDisk::SmallDisk(std::string folder) : mFolder(std::move(folder))
{
    // The order matters: without a mount namespace of its own, made private, the new mount could
    // show up for the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mFolder.c_str(), "tmpfs", 0, "size=32m") != 0)
        throw std::runtime_error("Filling a disk takes the right to mount one.");
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files on the disk are still open.
    umount2(mFolder.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() const
{
    RunCommand("cat /dev/zero > " + mFolder + "filler");
}

void SmallDisk::MakeRoom() const
{
    DPath::Delete(mFolder + "filler");
}

} // namespace marrowfen::test
