#pragma once

#include "audiofiles/DAudioFileWriter.h"

#include <memory>
#include <string>

namespace marrowfen {

/// Encodes Ogg Vorbis at a variable bit rate.
class DOggFile final : public DAudioFileWriter {
public:
    static constexpr float kHighQuality = 1.0f;
    static constexpr float kLowQuality = 0.3f;

    DOggFile(DStream* stream, float sampleRate, int channels, float quality);
    ~DOggFile() override;

    /// Comments go out with the headers, so add them before the first Write.
    void AddComment(const std::string& tag, const std::string& value);

    int Length() override { return static_cast<int>(mPosition); }
    /// A block of no frames ends the audio.
    uint32_t Write(const float* left, const float* right, uint32_t frames) override;

private:
    struct Encoder;

    void Finish() override;
    void WriteHeadersOnce();
    void WriteFinishedPages();
    void WriteCurrentPage();

    const std::unique_ptr<Encoder> mEncoder;
    bool mHeadersWritten = false;
    bool mEnded = false;
};

} // namespace marrowfen
