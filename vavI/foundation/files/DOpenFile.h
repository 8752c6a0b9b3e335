#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace marrowfen {

/// Marks a file as in use for as long as this object lives, so that DPath::Delete leaves it alone.
///
/// Saving prunes the work folder by trying to delete everything in it, and POSIX deletes open files without
/// complaint. So whatever opens a file by other means than DFileStream or DZipArchive must hold one of these.
/// Files are told apart by device and inode, whichever path leads to them. Any thread may use this class.
class DOpenFile {
public:
    explicit DOpenFile(int descriptor);
    /// Marks nothing when there is no such file.
    explicit DOpenFile(const std::string& path);
    DOpenFile(const DOpenFile&) = delete;
    DOpenFile& operator=(const DOpenFile&) = delete;
    ~DOpenFile();

    /// Removes a file or a symbolic link. False when it is in use or the system refuses.
    static bool UnlinkUnlessOpen(const std::string& path);

private:
    std::pair<uint64_t, uint64_t> mDeviceAndInode{};
};

} // namespace marrowfen
