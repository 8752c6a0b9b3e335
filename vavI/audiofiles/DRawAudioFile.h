#pragma once

#include "audiofiles/DAudioFileWriter.h"

namespace marrowfen {

/// Interleaved 32-bit floats without a header: the layout of the float layer files.
class DRawAudioFile final : public DAudioFileWriter {
public:
    DRawAudioFile(DStream* stream, float sampleRate, int channels);

    /// Counts the sample values of all channels.
    int Length() override;
    uint32_t Write(const float* left, const float* right, uint32_t frames) override;
};

} // namespace marrowfen
