#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace marrowfen {

/// A WAV file in memory, read as a sliced loop.
///
/// Its length in beats comes from its "acid" chunk; without one it is the power of two that makes the tempo moderate.
/// Each cue point starts a slice, which ends at the next. A file with an "acid" tempo and a play list has a slice for
/// each entry of the list instead, heard at its cue's play position: such slices can overlap in time and share their
/// samples, which is how a cymbal rings on under the hits that follow it.
class DWaveLoop {
public:
    struct Slice {
        int32_t tick;
        uint32_t firstFrame;
        uint32_t frames;
    };

    /// Nothing for bytes that are no whole WAV file of integer or float samples. The loop borrows the bytes.
    static std::optional<DWaveLoop> Parse(std::string_view bytes);
    static bool IsUsableRate(int64_t sampleRate);

    int Channels() const { return mChannels; }
    int32_t SampleRate() const { return mSampleRate; }
    int32_t BitDepth() const { return mSampleBytes * 8; }
    int32_t LoopTicks() const;
    /// In beats per minute.
    double Tempo() const { return mTempo; }
    int32_t Numerator() const { return mNumerator; }
    int32_t Denominator() const { return mDenominator; }
    /// At least one, and none of them empty.
    const std::vector<Slice>& Slices() const { return mSlices; }

    void Read(const Slice& slice, int channel, float* samples) const;

private:
    struct Cue;
    using Converter = void (*)(const char* source, size_t stride, size_t count, float* samples);

    DWaveLoop() = default;

    static bool ReadCues(std::string_view chunk, std::vector<Cue>& cues);
    bool ReadFormat(std::string_view chunk);
    /// False when there is no such chunk, or it states no length or no tempo.
    bool ReadAcid(std::string_view chunk);
    void GuessBeats();
    void SliceAtCues(const std::vector<Cue>& cues);
    bool SliceByPlayList(std::string_view chunk, const std::vector<Cue>& cues);
    size_t FrameBytes() const { return static_cast<size_t>(mChannels) * mSampleBytes; }
    uint32_t Frames() const { return static_cast<uint32_t>(mData.size() / FrameBytes()); }
    double Minutes(uint32_t frames) const { return frames / (60.0 * mSampleRate); }

    std::string_view mData;
    Converter mConvert = nullptr;
    int mChannels = 0;
    int mSampleBytes = 0;
    int32_t mSampleRate = 0;
    uint32_t mBeats = 0;
    double mTempo = 0;
    int32_t mNumerator = 4;
    int32_t mDenominator = 4;
    std::vector<Slice> mSlices;
};

} // namespace marrowfen
