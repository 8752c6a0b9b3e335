#pragma once

#include <cstdint>
#include <memory>

namespace TDSP {
class TBuffer;
}

namespace marrowfen {

/// Plays an array of 16-bit mono samples once. Copies share the samples and start at the beginning; moving keeps the
/// position, so sounding players can live in a vector. Neither allocates.
class DBufferPlayer {
public:
    DBufferPlayer(std::shared_ptr<const int16_t[]> samples, int length);
    DBufferPlayer(const DBufferPlayer& other) : DBufferPlayer(other.mSamples, other.mLength) {}
    DBufferPlayer(DBufferPlayer&&) noexcept = default;
    DBufferPlayer& operator=(DBufferPlayer&&) noexcept = default;
    virtual ~DBufferPlayer() = default;

    int GetLength() const { return mLength; }
    int64_t GetPosition() const { return mPosition; }
    /// A negative position delays the first sample by that many frames.
    void SetPosition(int64_t position) { mPosition = position; }
    bool IsDone() const { return mPosition >= mLength; }

    /// Adds the next block to what the buffer holds.
    void Render(TDSP::TBuffer& output, float gain);

private:
    std::shared_ptr<const int16_t[]> mSamples;
    int mLength;
    int64_t mPosition = 0;
};

} // namespace marrowfen
