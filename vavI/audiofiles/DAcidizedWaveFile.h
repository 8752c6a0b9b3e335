#pragma once

#include "audiofiles/DWaveFile.h"

#include <string>

namespace marrowfen {

/// What loop-based programs learn of a file.
struct LoopTags {
    static constexpr char kLoop[] = "LOOP";
    /// A long track that is played from the disk.
    static constexpr char kDisk[] = "DISK";

    float tempo = 120;
    int32_t beats = 0;
    std::string kind = kLoop;
    bool hasRootNote = false;
    uint16_t rootNote = 60;
};

/// A WAVE file with an "acid" chunk behind its samples.
class DAcidizedWaveFile final : public DWaveFile {
public:
    DAcidizedWaveFile(DStream* stream, float sampleRate, int sampleWidth, int channels, LoopTags tags);
    ~DAcidizedWaveFile() override;

private:
    void Finish() override;
    void WriteAcidChunk();

    const LoopTags mTags;
};

} // namespace marrowfen
