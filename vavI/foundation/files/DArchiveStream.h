#pragma once

#include "foundation/files/DStream.h"

#include <memory>

namespace marrowfen {

class DZipArchive;

/// A read-only stream over one entry of a zip archive, which stays open for as long as the stream lives.
class DArchiveStream : public DStream {
public:
    DArchiveStream(std::shared_ptr<DZipArchive> archive, int entry);

    /// Opens "archive?entry". Null when either is missing.
    static std::unique_ptr<DArchiveStream> OpenPath(const std::string& path);

    bool IsOpen() const override;
    /// The entry's name inside the archive.
    std::string GetPath() const override;
    bool Supports(StreamCapability capability) const override;
    int64_t GetLength() override;
    int64_t Read(void* destination, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    /// From the end, the offset is subtracted.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

private:
    const std::shared_ptr<DZipArchive> mArchive;
    const int mEntry;
    int64_t mPosition = 0;
};

} // namespace marrowfen
