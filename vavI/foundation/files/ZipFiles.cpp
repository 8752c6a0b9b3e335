#include "foundation/files/ZipFiles.h"

#include "foundation/DException.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace marrowfen {

namespace {

std::mutex sZipLock;

std::string EntryNameOf(const std::string& file, const std::string& root)
{
    const std::string relative = std::filesystem::path(file).lexically_normal().lexically_relative(
        std::filesystem::path(root).lexically_normal());
    return relative.empty() || relative.starts_with("../") ? FileNameOf(file) : relative;
}

/// Each entry's name and the file that it holds.
using Entries = std::vector<std::pair<std::string, std::string>>;

bool Pack(const Entries& entries, const std::string& destination, bool compress)
{
    const auto archive = DZipArchive::Create(destination);
    for (const auto& [name, file] : entries)
        if (GetFileSize(file) > 0 && !archive->AddFile(file, name, compress))
            return false;
    return archive->EntryCount() > 0 && archive->Commit();
}

bool Pack(const std::vector<std::string>& files, const std::string& root, const std::string& destination, bool compress)
{
    Entries entries;
    for (const std::string& file : files)
        entries.emplace_back(EntryNameOf(file, root), file);
    return Pack(entries, destination, compress);
}

/// Puts the files below the folder in the entries, each in place of one with its name.
void PutFilesBelow(const std::string& folder, std::map<std::string, std::string>& entries)
{
    std::vector<std::string> files;
    ListFilesRecursive(WithTrailingSlash(folder) + "*", files);
    for (const std::string& file : files)
        entries[EntryNameOf(file, folder)] = file;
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

/// Unpacking a song is mostly copying bytes and checking sums, which a few threads do side by side, each through an
/// archive of its own.
constexpr unsigned kMostUnpackers = 4;

/// The entries of one name fall in one share, in the archive's order, so that the last of them still wins.
bool ExtractShare(DZipArchive& archive, const std::string& folder, size_t share, size_t shares)
{
    bool allExtracted = true;
    for (int index = 0; index < archive.EntryCount(); ++index)
        if (std::hash<std::string>{}(archive.EntryName(index)) % shares == share)
            allExtracted &= archive.ExtractEntry(index, folder);
    return allExtracted;
}

/// The other archives are opened here, one after another: the library reads the dates of the entries through the C
/// library's time zone, which is not for threads side by side.
bool ExtractSideBySide(DZipArchive& archive, const std::string& folder)
{
    const size_t shares = std::clamp(std::thread::hardware_concurrency(), 1u, kMostUnpackers);
    std::vector<std::unique_ptr<DZipArchive>> readers;
    for (size_t share = 1; share < shares; ++share)
        readers.push_back(DZipArchive::Open(archive.GetPath()));
    std::vector<std::future<bool>> others;
    for (size_t share = 1; share < shares; ++share)
        others.push_back(std::async(std::launch::async, [reader = readers[share - 1].get(), &folder, share, shares] {
            return ExtractShare(*reader, folder, share, shares);
        }));
    bool allExtracted = ExtractShare(archive, folder, 0, shares);
    for (std::future<bool>& other : others)
        allExtracted &= other.get();
    return allExtracted;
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

bool ZipFolderOver(const std::string& folder, const std::string& replacements, const std::string& destination,
                   bool compress)
{
    return !folder.empty() && WithZipLock([&] {
        std::map<std::string, std::string> entries;
        PutFilesBelow(folder, entries);
        PutFilesBelow(replacements, entries);
        return Pack(Entries(entries.begin(), entries.end()), destination, compress);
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
        return ExtractSideBySide(*archive, folder);
    });
}

bool FitsWhenExtracted(const std::string& archivePath, const std::string& folder)
{
    const auto archive = ArchiveCache::Open(archivePath);
    return !archive || archive->UnpackedSize() <= DPath::FreeSpace(folder);
}

} // namespace marrowfen
