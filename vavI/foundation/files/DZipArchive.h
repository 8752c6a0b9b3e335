#pragma once

#include "foundation/files/DOpenFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_file;

namespace marrowfen {

class DReplacementFile;

/// A zip file, open for reading or for adding to. Names are exact bytes, with "/" between folders and at the end of
/// a folder's own entry. Any number of threads may read; an archive that is being added to belongs to one.
class DZipArchive {
public:
    /// The factories throw a DException that names the file.
    static std::unique_ptr<DZipArchive> Open(const std::string& path);
    /// With these two, the file at the path stays as it is until Commit.
    static std::unique_ptr<DZipArchive> Create(const std::string& path);
    static std::unique_ptr<DZipArchive> OpenForUpdate(const std::string& path);

    ~DZipArchive();

    const std::string& GetPath() const { return mPath; }

    int EntryCount() const { return static_cast<int>(mEntries.size()); }
    /// These two throw std::out_of_range for an index that the archive lacks.
    const std::string& EntryName(int index) const { return mEntries.at(index).name; }
    int64_t EntrySize(int index) const { return mEntries.at(index).size; }

    /// What the entries say they unpack to, which a hostile archive may make far more than it holds.
    int64_t UnpackedSize() const;

    std::optional<int> FindEntry(const std::string& name) const;
    /// The entries whose whole name matches, in archive order. Here "*" also matches "/".
    std::vector<int> FindMatches(const std::string& pattern) const;

    /// Reads uncompressed bytes from an offset and returns how many: 0 at the end, and for a damaged entry.
    int64_t ReadEntry(int index, int64_t offset, void* destination, int64_t count);

    /// Unpacks an entry below a folder, under its stored path or under its file name alone. False, with nothing
    /// written, for an absolute name, a name with "..", a link, a size beyond the free space, a wrong checksum or a
    /// failed write.
    [[nodiscard]] bool ExtractEntry(int index, const std::string& folder, bool keepFolders = true);

    /// Adds a file, or replaces the entry of that name. The file is read by Commit, so it must stay until then.
    [[nodiscard]] bool AddFile(const std::string& file, const std::string& entryName, bool compress = true);
    /// Writes the archive, replaces the file in one step and closes. On failure the old file is whole.
    [[nodiscard]] bool Commit();

private:
    struct Entry {
        std::string name;
        int64_t size = 0;
        bool isSpecialFile = false;
    };

    /// Where the last read ended, so that reading an entry piece by piece unpacks it only once.
    struct Cursor {
        zip_file* file = nullptr;
        int index = 0;
        int64_t offset = 0;
    };

    DZipArchive(std::string path, std::unique_ptr<DReplacementFile> replacement);
    void ReadDirectory();
    bool HasEntry(int index) const { return index >= 0 && index < EntryCount(); }
    bool MoveCursor(int index, int64_t offset);
    void CloseCursor();
    bool UnpackTo(int index, const std::string& path);

    const std::string mPath;
    const DOpenFile mInUse;
    /// Null for an archive that is only read.
    const std::unique_ptr<DReplacementFile> mReplacement;
    std::vector<Entry> mEntries;

    std::mutex mMutex;
    zip* mZip = nullptr;
    Cursor mCursor;
};

} // namespace marrowfen
