#pragma once

#include "foundation/files/DAudioFile.h"

#include <span>
#include <vector>

namespace marrowfen {

/// What the write-only audio files share. They have one or two channels, borrow their stream, and throw DException
/// when it does not take every byte. One thread at a time.
class DAudioFileWriter : public DAudioFile {
public:
    using DAudioFile::DAudioFile;

    void Seek(int64_t) override {}
    int64_t Position() override { return mPosition; }
    uint32_t Read(float*, float*, uint32_t) override { return 0; }
    void Close() final;

protected:
    /// Writes whatever is still missing from the file. Runs once.
    virtual void Finish() {}
    /// For the destructor of each class that overrides Finish.
    void CloseQuietly() noexcept;

    /// Empties the stream, so that nothing of an older, longer file stays behind the new one.
    void StartOver();
    void WriteAll(const void* bytes, int64_t count);
    /// The block in file order; valid until the next call.
    std::span<const float> Interleave(const float* left, const float* right, uint32_t frames);

    int64_t mPosition = 0;

private:
    std::vector<float> mInterleaved;
    bool mClosed = false;
};

} // namespace marrowfen
