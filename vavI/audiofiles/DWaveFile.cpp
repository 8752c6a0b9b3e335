/*
 * Writes a 44-byte header with the samples behind it, and writes the header again on closing, when
 * the sizes are known. Write and WriteInterleaved convert to the file's format in WriteSamples and
 * meet in WriteBytes, which alone counts mDataSize and keeps it within the limit. The header takes
 * its data size from that count, so samples must not reach the stream by another way.
 */
#include "audiofiles/DWaveFile.h"

#include "foundation/DException.h"
#include "foundation/files/DStream.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr uint16_t kFormatInteger = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr int64_t kChunkHeaderSize = 8;

// The sizes are 32-bit fields, and the header and a loop chunk count too.
constexpr int64_t kLargestDataSize = int64_t{UINT32_MAX} - 128;

struct WaveHeader {
    char riffId[4] = {'R', 'I', 'F', 'F'};
    uint32_t riffSize;
    char formType[4] = {'W', 'A', 'V', 'E'};
    char formatId[4] = {'f', 'm', 't', ' '};
    uint32_t formatSize = 16;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char dataId[4] = {'d', 'a', 't', 'a'};
    uint32_t dataSize;
};
// The struct goes to the file as one piece, so padding would shift every field behind it.
static_assert(sizeof(WaveHeader) == 44);

uint32_t ToUnsigned(float value)
{
    // Clamped as a double, because UINT32_MAX has no exact float and converting a value out of
    // range is undefined.
    return static_cast<uint32_t>(std::clamp<double>(value, 0, UINT32_MAX));
}

} // namespace

DWaveFile::DWaveFile(DStream* stream, float sampleRate, int sampleWidth, int channels)
    : DAudioFileWriter(stream, sampleRate, channels), mSampleWidth(sampleWidth)
{
    StartOver();
    // Reserves the header's place, so that the samples start at byte 44.
    WriteHeader();
}

DWaveFile::~DWaveFile()
{
    CloseQuietly();
}

int DWaveFile::Length()
{
    return static_cast<int>(mDataSize / mSampleWidth);
}

uint32_t DWaveFile::Write(const float* left, const float* right, uint32_t frames)
{
    WriteSamples(Interleave(left, right, frames));
    mPosition += frames;
    return frames;
}

uint32_t DWaveFile::WriteInterleaved(const float* samples, uint32_t count)
{
    WriteSamples({samples, count});
    mPosition += count;
    return count;
}

int64_t DWaveFile::WriteBytes(const void* bytes, int64_t count)
{
    // Checked before anything is written, so a refused block leaves the file and the count as they
    // were.
    if (mDataSize + count > kLargestDataSize)
        throw DException("The audio is too long for a WAV file.");
    WriteAll(bytes, count);
    mDataSize += count;
    return count;
}

int16_t DWaveFile::FloatToShort(float sample)
{
    // 0.5 becomes 16384 and -1 becomes -32768, but 1 would be 32768, which does not fit, and ends
    // as 32767. NaN becomes silence.
    return std::isnan(sample) ? 0 : static_cast<int16_t>(std::clamp(sample * 32768.0f, -32768.0f, 32767.0f));
}

void DWaveFile::Finish()
{
    WriteHeader();
}

void DWaveFile::WriteHeader()
{
    // The first header is written to an empty stream, and the minimum makes its riffSize 44 - 8 =
    // 36. The length also covers chunks behind the samples, which dataSize leaves out.
    const int64_t fileLength = std::max<int64_t>(mStream->GetLength(), sizeof(WaveHeader));
    const WaveHeader header{
        .riffSize = static_cast<uint32_t>(fileLength - kChunkHeaderSize),
        .formatTag = mSampleWidth == kInt16 ? kFormatInteger : kFormatFloat,
        .channels = static_cast<uint16_t>(mChannels),
        .sampleRate = ToUnsigned(mSampleRate),
        .byteRate = ToUnsigned(mSampleWidth * (mChannels * mSampleRate)),
        .blockAlign = static_cast<uint16_t>(mSampleWidth * mChannels),
        .bitsPerSample = static_cast<uint16_t>(mSampleWidth * 8),
        .dataSize = static_cast<uint32_t>(mDataSize),
    };
    mStream->Rewind();
    // Goes past WriteBytes, so that the header does not count as audio.
    WriteAll(&header, sizeof header);
    mStream->SeekToEnd();
}

void DWaveFile::WriteSamples(std::span<const float> samples)
{
    if (mSampleWidth == kFloat32) {
        WriteBytes(samples.data(), samples.size_bytes());
        return;
    }
    mShorts.resize(samples.size());
    std::transform(samples.begin(), samples.end(), mShorts.begin(), FloatToShort);
    WriteBytes(mShorts.data(), mShorts.size() * sizeof(int16_t));
}

} // namespace marrowfen
