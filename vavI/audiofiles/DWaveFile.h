#pragma once

#include "audiofiles/DAudioFileWriter.h"

#include <bit>

namespace marrowfen {

static_assert(std::endian::native == std::endian::little, "WAVE headers and samples are written as they lie in memory");

/// Writes a RIFF/WAVE file of 16-bit integer or 32-bit float samples.
class DWaveFile : public DAudioFileWriter {
public:
    /// Sample widths, in bytes.
    static constexpr int kInt16 = 2;
    static constexpr int kFloat32 = 4;

    DWaveFile(DStream* stream, float sampleRate, int sampleWidth, int channels);
    ~DWaveFile() override;

    /// Counts the sample values of all channels.
    int Length() override;
    uint32_t Write(const float* left, const float* right, uint32_t frames) override;
    /// Takes `count` sample values that are in file order already. The position moves by that count.
    uint32_t WriteInterleaved(const float* samples, uint32_t count);
    /// Takes samples that are in the file's format already. The position stays.
    int64_t WriteBytes(const void* bytes, int64_t count);

    /// Saturates, and rounds toward zero.
    static int16_t FloatToShort(float sample);

protected:
    void Finish() override;
    /// States the sizes so far, and leaves the stream at its end.
    void WriteHeader();

private:
    void WriteSamples(std::span<const float> samples);

    const int mSampleWidth;
    int64_t mDataSize = 0;
    std::vector<int16_t> mShorts;
};

} // namespace marrowfen
