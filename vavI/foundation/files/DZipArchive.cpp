#include "foundation/files/DZipArchive.h"

#include "foundation/DException.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DReplacementFile.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <cstdio>
#include <fnmatch.h>
#include <sys/stat.h>
#include <zip.h>

namespace marrowfen {

namespace {

constexpr int64_t kBufferSize = 65536;
constexpr int64_t kLargestAlwaysStored = 4;

/// Just the record that ends the directory. libzip reads this, but removes an empty archive instead of writing it.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

void WriteEmptyArchive(const std::string& path)
{
    DFileStream::OpenOrCreateMissing(path, StreamMode::Write)->Write(kEmptyArchive, sizeof kEmptyArchive);
}

std::string DescribeError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const ScopeGuard release([&] { zip_error_fini(&error); });
    return zip_error_strerror(&error);
}

/// A link, a device or the like. Unix writers keep the file's mode in the upper half of the attributes.
bool IsSpecialFile(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, index, 0, &system, &attributes);
    const mode_t type = attributes >> 16 & S_IFMT;
    return (system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X) && type != 0 && type != S_IFREG && type != S_IFDIR;
}

bool StaysInsideFolder(const std::string& name)
{
    const DStringList pieces = Tokenize(name, '/');
    return !pieces.empty() && !name.starts_with('/') && std::find(pieces.begin(), pieces.end(), "..") == pieces.end();
}

} // namespace

std::unique_ptr<DZipArchive> DZipArchive::Open(const std::string& path)
{
    return std::unique_ptr<DZipArchive>(new DZipArchive(path, nullptr));
}

std::unique_ptr<DZipArchive> DZipArchive::Create(const std::string& path)
{
    auto replacement = std::make_unique<DReplacementFile>(path);
    if (!CreateEmptyFile(replacement->Path()))
        throw DException("Could not create the file = " + path);
    WriteEmptyArchive(replacement->Path());
    return std::unique_ptr<DZipArchive>(new DZipArchive(path, std::move(replacement)));
}

std::unique_ptr<DZipArchive> DZipArchive::OpenForUpdate(const std::string& path)
{
    // libzip does not flush what it writes, so it works on a copy that Commit puts in place.
    auto replacement = std::make_unique<DReplacementFile>(path);
    if (!DPath::Copy(path, replacement->Path()))
        throw DException("Could not open the archive " + path + " for writing.");
    return std::unique_ptr<DZipArchive>(new DZipArchive(path, std::move(replacement)));
}

DZipArchive::DZipArchive(std::string path, std::unique_ptr<DReplacementFile> replacement)
    : mPath(std::move(path)), mInUse(replacement ? replacement->Path() : mPath), mReplacement(std::move(replacement))
{
    int error = 0;
    mZip =
        mReplacement ? zip_open(mReplacement->Path().c_str(), 0, &error) : zip_open(mPath.c_str(), ZIP_RDONLY, &error);
    if (!mZip)
        throw DException("Could not open the archive " + mPath + ": " + DescribeError(error));
    ReadDirectory();
}

DZipArchive::~DZipArchive()
{
    CloseCursor();
    if (mZip)
        zip_discard(mZip);
}

void DZipArchive::ReadDirectory()
{
    mEntries.resize(zip_get_num_entries(mZip, 0));
    for (size_t index = 0; index < mEntries.size(); ++index) {
        zip_stat_t status;
        if (zip_stat_index(mZip, index, ZIP_FL_ENC_RAW, &status) == 0)
            mEntries[index] = {status.name, static_cast<int64_t>(std::min<uint64_t>(status.size, INT64_MAX)),
                               IsSpecialFile(mZip, index)};
    }
}

int64_t DZipArchive::UnpackedSize() const
{
    int64_t total = 0;
    for (const Entry& entry : mEntries)
        total = entry.size > INT64_MAX - total ? INT64_MAX : total + entry.size;
    return total;
}

std::optional<int> DZipArchive::FindEntry(const std::string& name) const
{
    for (int index = 0; index < EntryCount(); ++index)
        if (mEntries[index].name == name)
            return index;
    return std::nullopt;
}

std::vector<int> DZipArchive::FindMatches(const std::string& pattern) const
{
    std::vector<int> matches;
    for (int index = 0; index < EntryCount(); ++index)
        if (fnmatch(pattern.c_str(), mEntries[index].name.c_str(), 0) == 0)
            matches.push_back(index);
    return matches;
}

int64_t DZipArchive::ReadEntry(int index, int64_t offset, void* destination, int64_t count)
{
    const std::lock_guard lock(mMutex);
    if (!mZip || !HasEntry(index) || count <= 0 || offset < 0 || offset >= EntrySize(index))
        return 0;

    const int64_t wanted = std::min(count, EntrySize(index) - offset);
    const int64_t read = MoveCursor(index, offset) ? zip_fread(mCursor.file, destination, wanted) : 0;
    if (read <= 0) {
        CloseCursor();
        return 0;
    }
    mCursor.offset += read;
    return read;
}

bool DZipArchive::MoveCursor(int index, int64_t offset)
{
    if (!mCursor.file || mCursor.index != index || mCursor.offset > offset) {
        CloseCursor();
        mCursor = {zip_fopen_index(mZip, index, 0), index, 0};
        if (!mCursor.file)
            return false;
    }
    std::vector<char> scratch(std::min(kBufferSize, offset - mCursor.offset));
    while (mCursor.offset < offset) {
        const int64_t skipped = zip_fread(mCursor.file, scratch.data(), std::min(kBufferSize, offset - mCursor.offset));
        if (skipped <= 0)
            return false;
        mCursor.offset += skipped;
    }
    return true;
}

void DZipArchive::CloseCursor()
{
    if (mCursor.file)
        zip_fclose(mCursor.file);
    mCursor = {};
}

bool DZipArchive::ExtractEntry(int index, const std::string& folder, bool keepFolders)
{
    if (folder.empty() || !HasEntry(index) || mEntries[index].isSpecialFile || !StaysInsideFolder(EntryName(index)))
        return false;

    const std::string& name = EntryName(index);
    const std::string path = WithTrailingSlash(folder) + (keepFolders ? name : name.substr(name.rfind('/') + 1));
    if (!DPath::CreateFolder(path.substr(0, path.rfind('/') + 1)))
        return false;
    if (name.ends_with('/'))
        return true;
    if (EntrySize(index) > DPath::FreeSpace(folder))
        return false;

    try {
        // The archive still holds the data, so unlike a save this need not wait for the disk.
        const DReplacementFile unpacked(path);
        return UnpackTo(index, unpacked.Path()) && std::rename(unpacked.Path().c_str(), path.c_str()) == 0;
    } catch (const DException& error) {
        DException::Log(error);
        return false;
    }
}

bool DZipArchive::UnpackTo(int index, const std::string& path)
{
    const auto file = DFileStream::Create(path, StreamMode::Write);
    const std::lock_guard lock(mMutex);
    const ScopeGuard close([this] { CloseCursor(); });
    CloseCursor();
    if (!mZip || !MoveCursor(index, 0))
        return false;

    // libzip compares the checksum on the read that finds the end.
    std::vector<char> buffer(kBufferSize);
    for (int64_t remaining = EntrySize(index);;) {
        const int64_t count = zip_fread(mCursor.file, buffer.data(), buffer.size());
        if (count <= 0 || count > remaining)
            return count == 0 && remaining == 0;
        remaining -= file->Write(buffer.data(), count);
    }
}

bool DZipArchive::AddFile(const std::string& file, const std::string& entryName, bool compress)
{
    const std::lock_guard lock(mMutex);
    if (!mZip || !mReplacement || IsDirectory(file) || !DPath::Exists(file))
        return false;

    const int64_t size = GetFileSize(file);
    zip_source_t* source = zip_source_file(mZip, file.c_str(), 0, size);
    const zip_int64_t index = source ? zip_file_add(mZip, entryName.c_str(), source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    mEntries.resize(zip_get_num_entries(mZip, 0));
    mEntries[index] = {entryName, size};

    // libzip's own default is the slowest level; this is the usual one.
    constexpr zip_uint32_t kDeflateLevel = 6;
    if (compress && size > kLargestAlwaysStored)
        return zip_set_file_compression(mZip, index, ZIP_CM_DEFLATE, kDeflateLevel) == 0;
    return zip_set_file_compression(mZip, index, ZIP_CM_STORE, 0) == 0;
}

bool DZipArchive::Commit()
{
    const std::lock_guard lock(mMutex);
    CloseCursor();
    if (!mZip || !mReplacement || zip_close(mZip) != 0)
        return false;
    mZip = nullptr;
    try {
        if (mEntries.empty())
            WriteEmptyArchive(mReplacement->Path());
    } catch (const DException& error) {
        DException::Log(error);
        return false;
    }
    return mReplacement->Commit();
}

} // namespace marrowfen
