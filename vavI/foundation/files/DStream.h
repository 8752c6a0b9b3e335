#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

enum class StreamMode { Read, Write, ReadWrite };

enum class SeekOrigin { Start, Current, End };

enum class StreamCapability { Seek, Read, Write, SeekAlternate, ReadAlternate, WriteAlternate };

/// The byte stream behind every file, archive entry and download. Counts and positions are in bytes.
class DStream {
public:
    DStream() = default;
    DStream(const DStream&) = delete;
    DStream& operator=(const DStream&) = delete;
    virtual ~DStream() = default;

    virtual bool IsOpen() const = 0;
    virtual std::string GetPath() const = 0;
    virtual bool Supports(StreamCapability capability) const = 0;
    virtual int64_t GetLength() = 0;

    /// Returns how many bytes were read. Reaching the end is no error.
    virtual int64_t Read(void* destination, int64_t count) = 0;
    virtual int64_t Write(const void* source, int64_t count) = 0;

    /// Returns the new position.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Rewind() { return Seek(0, SeekOrigin::Start); }
    virtual int64_t SeekToEnd() { return Seek(0, SeekOrigin::End); }

    /// Ends the data at the current position. False when the stream cannot.
    virtual bool Truncate() { return false; }

    virtual int64_t ReadAlternate(void* destination, int64_t count) { return Read(destination, count); }
    virtual int64_t WriteAlternate(const void* source, int64_t count) { return Write(source, count); }
    virtual int64_t SeekAlternate(int64_t offset, SeekOrigin origin) { return Seek(offset, origin); }
};

} // namespace marrowfen
