/*
 * Serves one zip entry through the stream interface. OpenPath splits the path, gets the archive
 * from ArchiveCache and looks up the entry. Reads then go to the archive with the position that
 * this stream keeps for itself, so streams over one archive do not move each other. With a null
 * archive or an entry number out of range, the length is 0 and reads bring nothing.
 */
#include "foundation/files/DArchiveStream.h"

#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/PathNames.h"

#include <algorithm>

namespace marrowfen {

DArchiveStream::DArchiveStream(std::shared_ptr<DZipArchive> archive, int entry)
    : mArchive(std::move(archive)), mEntry(entry)
{
}

std::unique_ptr<DArchiveStream> DArchiveStream::OpenPath(const std::string& path)
{
    const auto split = SplitArchivePath(path);
    const auto archive = split ? ArchiveCache::Open(split->archive) : nullptr;
    const auto entry = archive ? archive->FindEntry(split->entry) : std::nullopt;
    return entry ? std::make_unique<DArchiveStream>(archive, *entry) : nullptr;
}

bool DArchiveStream::IsOpen() const
{
    return mArchive && mEntry >= 0 && mEntry < mArchive->EntryCount();
}

std::string DArchiveStream::GetPath() const
{
    return IsOpen() ? mArchive->EntryName(mEntry) : std::string();
}

bool DArchiveStream::Supports(StreamCapability capability) const
{
    return capability == StreamCapability::Seek || capability == StreamCapability::Read;
}

int64_t DArchiveStream::GetLength()
{
    return IsOpen() ? mArchive->EntrySize(mEntry) : 0;
}

int64_t DArchiveStream::Read(void* destination, int64_t count)
{
    const int64_t read = IsOpen() ? mArchive->ReadEntry(mEntry, mPosition, destination, count) : 0;
    mPosition += read;
    return read;
}

int64_t DArchiveStream::Seek(int64_t offset, SeekOrigin origin)
{
    // With a length of 100, an offset of 4 from the end gives 96. A target below 0 becomes 0, but
    // one past the end is kept.
    const int64_t target = origin == SeekOrigin::Start     ? offset
                           : origin == SeekOrigin::Current ? mPosition + offset
                                                           : GetLength() - offset;
    mPosition = std::max<int64_t>(target, 0);
    return mPosition;
}

} // namespace marrowfen
