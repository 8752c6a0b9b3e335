#pragma once

#include "foundation/files/DOpenFile.h"
#include "foundation/files/DStream.h"

#include <memory>

namespace marrowfen {

/// A stream over a plain file, which DPath::Delete refuses for as long as the stream lives.
///
/// The factories return an open stream at byte 0, never null. They and the operations throw DException on failure.
class DFileStream : public DStream {
public:
    /// Opens an existing file and keeps its content, whatever the mode.
    static std::unique_ptr<DFileStream> Open(const std::string& path, StreamMode mode);
    /// Makes a new file, and its folder if need be. Throws when the name is taken.
    static std::unique_ptr<DFileStream> Create(const std::string& path, StreamMode mode);
    /// Deletes what has that name and makes an empty file. Throws when the old file is in use.
    static std::unique_ptr<DFileStream> CreateOrReplace(const std::string& path, StreamMode mode);
    /// Opens the file with its content, or makes it.
    static std::unique_ptr<DFileStream> OpenOrCreateMissing(const std::string& path, StreamMode mode);

    ~DFileStream() override;

    bool IsOpen() const override { return true; }
    std::string GetPath() const override { return mPath; }
    bool Supports(StreamCapability capability) const override;
    int64_t GetLength() override;
    int64_t Read(void* destination, int64_t count) override;
    int64_t Write(const void* source, int64_t count) override;
    /// From the end, the offset is added: -4 is four bytes before it.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    bool Truncate() override;

    /// A file stream buffers nothing, so these have no work to do.
    virtual void Prime() {}
    virtual void Flush() {}

private:
    DFileStream(std::string path, StreamMode mode, int descriptor);
    static std::unique_ptr<DFileStream> OpenExisting(const std::string& path, StreamMode mode);

    const std::string mPath;
    const StreamMode mMode;
    const int mDescriptor;
    const DOpenFile mInUse;
};

} // namespace marrowfen
