#pragma once

#include <string>
#include <vector>

// Whole archives. Any thread may call these; one packs or unpacks at a time.

namespace marrowfen {

/// Throws DException on failure.
void CreateEmptyZip(const std::string& path);

/// Packs the files below a folder, but for empty and hidden ones. False, with the destination as it was, when a
/// file fails or there is nothing to pack.
[[nodiscard]] bool ZipFolder(const std::string& folder, const std::string& destination, bool compress);

/// The same, with each file below `replacements`, laid out as the folder is, in place of the folder's own or beside
/// them.
[[nodiscard]] bool ZipFolderOver(const std::string& folder, const std::string& replacements,
                                 const std::string& destination, bool compress);

/// The same for the listed files that exist, compressed. Entries are named relative to the root folder, and a file
/// outside it by its file name.
[[nodiscard]] bool ZipFileList(const std::vector<std::string>& files, const std::string& root,
                               const std::string& destination);

/// Tries every entry (see DZipArchive::ExtractEntry). True when there is at least one and all of them came out.
/// Nothing is written unless the sizes that the entries declare fit in the free space.
[[nodiscard]] bool ExtractArchive(const std::string& archivePath, const std::string& folder);

/// Whether the sizes that the entries declare fit in the free space of the folder's disk. True for an archive that
/// cannot be read, which fails for a reason of its own.
bool FitsWhenExtracted(const std::string& archivePath, const std::string& folder);

} // namespace marrowfen
