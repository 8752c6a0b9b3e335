#include "foundation/files/ZipFiles.h"

#include "foundation/DException.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"

#include <filesystem>

namespace marrowfen {

namespace {

std::mutex sZipLock;

std::string EntryNameOf(const std::string& file, const std::string& root)
{
    const std::string relative = std::filesystem::path(file).lexically_normal().lexically_relative(
        std::filesystem::path(root).lexically_normal());
    return relative.empty() || relative.starts_with("../") ? FileNameOf(file) : relative;
}

bool Pack(const std::vector<std::string>& files, const std::string& root, const std::string& destination, bool compress)
{
    const auto archive = DZipArchive::Create(destination);
    for (const std::string& file : files)
        if (GetFileSize(file) > 0 && !archive->AddFile(file, EntryNameOf(file, root), compress))
            return false;
    return archive->EntryCount() > 0 && archive->Commit();
}

template <class Work>
bool WithZipLock(Work work)
{
    const std::lock_guard lock(sZipLock);
    try {
        return work();
    } catch (const DException& error) {
        DException::Log(error);
        return false;
    }
}

} // namespace

void CreateEmptyZip(const std::string& path)
{
    if (!DZipArchive::Create(path)->Commit())
        throw DException("Could not create the file = " + path);
}

bool ZipFolder(const std::string& folder, const std::string& destination, bool compress)
{
    return !folder.empty() && WithZipLock([&] {
        std::vector<std::string> files;
        ListFilesRecursive(WithTrailingSlash(folder) + "*", files);
        return Pack(files, folder, destination, compress);
    });
}

bool ZipFileList(const std::vector<std::string>& files, const std::string& root, const std::string& destination)
{
    return WithZipLock([&] { return Pack(files, root, destination, true); });
}

bool ExtractArchive(const std::string& archivePath, const std::string& folder)
{
    return WithZipLock([&] {
        const auto archive = ArchiveCache::Open(archivePath);
        if (!archive || archive->EntryCount() == 0 || archive->UnpackedSize() > DPath::FreeSpace(folder))
            return false;
        bool allExtracted = true;
        for (int index = 0; index < archive->EntryCount(); ++index)
            allExtracted &= archive->ExtractEntry(index, folder);
        return allExtracted;
    });
}

bool FitsWhenExtracted(const std::string& archivePath, const std::string& folder)
{
    const auto archive = ArchiveCache::Open(archivePath);
    return !archive || archive->UnpackedSize() <= DPath::FreeSpace(folder);
}

} // namespace marrowfen
