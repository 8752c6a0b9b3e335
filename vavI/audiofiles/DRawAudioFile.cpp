/*
 * Appends interleaved floats to an emptied stream; with no header to correct, nothing is left to
 * do on closing.
 */
#include "audiofiles/DRawAudioFile.h"

#include "foundation/files/DStream.h"

namespace marrowfen {

DRawAudioFile::DRawAudioFile(DStream* stream, float sampleRate, int channels)
    : DAudioFileWriter(stream, sampleRate, channels)
{
    StartOver();
}

int DRawAudioFile::Length()
{
    // A stereo file of 800 bytes answers 200, which is 100 frames.
    return static_cast<int>(mStream->GetLength() / sizeof(float));
}

uint32_t DRawAudioFile::Write(const float* left, const float* right, uint32_t frames)
{
    const std::span<const float> samples = Interleave(left, right, frames);
    WriteAll(samples.data(), samples.size_bytes());
    mPosition += frames;
    return frames;
}

} // namespace marrowfen
