#pragma once

#include <cstdint>

namespace marrowfen {

class DStream;

/// Base of the audio files: sample frames as two float channels, over a stream that the base only borrows.
class DAudioFile {
public:
    DAudioFile(DStream* stream, float sampleRate, int channels)
        : mChannels(channels), mSampleRate(sampleRate), mStream(stream)
    {
    }
    DAudioFile(const DAudioFile&) = delete;
    DAudioFile& operator=(const DAudioFile&) = delete;
    virtual ~DAudioFile() = default;

    /// Positions and lengths are in frames.
    virtual void Seek(int64_t frame) = 0;
    virtual int64_t Position() = 0;
    virtual int Length() = 0;

    /// Both return how many frames they moved.
    virtual uint32_t Write(const float* left, const float* right, uint32_t frames) = 0;
    virtual uint32_t Read(float* left, float* right, uint32_t frames) = 0;

    /// Completes the file, and throws when that fails. A writer that is destroyed unclosed completes its file too,
    /// but can only log a failure.
    virtual void Close() {}

    bool IsWriting() const { return mWriting; }
    int Channels() const { return mChannels; }
    DStream* Stream() const { return mStream; }

protected:
    bool mWriting = true;
    int mChannels;
    float mSampleRate;
    DStream* mStream;
};

} // namespace marrowfen
