#pragma once

#include "foundation/files/DFileStream.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>

namespace marrowfen {

/// A WavPack file that looks like a 16-bit layer file: interleaved stereo frames of four bytes. A mono file holds the
/// mean of both sides and gives it back on both.
///
/// A stream that is written turns into one that is read with its first Truncate, Read or Seek. One thread at a time.
class DWavPackStream final : public DStream {
public:
    static constexpr int kLossless = 0;

    /// The mode is Read or Write. Null when the file cannot be read as 16-bit WavPack with the channels asked for;
    /// a file that cannot be created throws.
    static std::unique_ptr<DWavPackStream> Open(const std::string& path, StreamMode mode, int kilobitsPerSecond,
                                                bool mono);

    DWavPackStream(std::string path, StreamMode mode, int kilobitsPerSecond, bool mono);
    ~DWavPackStream() override;

    bool IsOpen() const override { return mCodec != nullptr; }
    std::string GetPath() const override { return mPath; }
    bool Supports(StreamCapability) const override { return true; }
    /// 0 while the stream is written.
    int64_t GetLength() override;
    int64_t Read(void* destination, int64_t count) override;
    /// Each call closes a block, so what was written can be read even after a crash. Throws what the file throws.
    int64_t Write(const void* source, int64_t count) override;
    /// Answers the offset in frames, or 0 when the seek failed.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    /// Ends the writing.
    bool Truncate() override;

    int64_t ReadAlternate(void*, int64_t) override { return 0; }
    int64_t WriteAlternate(const void*, int64_t) override { return 0; }
    int64_t SeekAlternate(int64_t, SeekOrigin) override { return 0; }

private:
    struct Codec;
    static constexpr int kChunkFrames = 1024;

    static int WriteBlock(void* stream, void* bytes, int32_t count);

    void OpenForWriting(int kilobitsPerSecond);
    void OpenForReading();
    int StoredChannels() const { return mMono ? 1 : 2; }
    int64_t TotalFrames() const;
    bool PackChunk(const int16_t* frames, int count);
    int UnpackChunk(int16_t* frames, int count);

    const std::string mPath;
    const bool mMono;
    std::optional<DOpenFile> mInUse;
    std::unique_ptr<DFileStream> mOutput; // Only while writing.
    std::exception_ptr mWriteError;
    std::unique_ptr<Codec> mCodec;
    int64_t mReadPosition = 0;
    std::array<int32_t, 2 * kChunkFrames> mChunk;
};

} // namespace marrowfen
