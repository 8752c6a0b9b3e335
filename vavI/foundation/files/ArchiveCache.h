#pragma once

#include <memory>
#include <string>

namespace marrowfen {

class DZipArchive;

/// Lets every reader of a zip file share one open archive, so that its directory is read once. Any thread.
namespace ArchiveCache {

/// Null when the file cannot be opened as an archive. A file that has been replaced is opened afresh.
std::shared_ptr<DZipArchive> Open(const std::string& path);

/// Gives a reference back early; dropping the pointer does the same. The last one closes the archive.
void Release(std::shared_ptr<DZipArchive>& archive);

} // namespace ArchiveCache
} // namespace marrowfen
