#pragma once

#include <cstdint>
#include <string>
#include <vector>

// WAV files put together byte by byte, so that a test can also get them wrong.

namespace marrowfen::test {

template <class... Values>
std::string Bytes(Values... values)
{
    return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

inline std::string Chunk(const std::string& name, const std::string& body)
{
    return name + Bytes(static_cast<uint32_t>(body.size())) + body;
}

inline std::string WaveFile(const std::string& chunks)
{
    return Chunk("RIFF", "WAVE" + chunks);
}

/// 16 bits at 44100 Hz.
inline std::string FormatChunk(uint16_t channels)
{
    const auto frameBytes = static_cast<uint16_t>(2 * channels);
    return Chunk("fmt ", Bytes(uint16_t{1}, channels, 44100, 44100 * frameBytes, frameBytes, uint16_t{16}));
}

inline std::string DataChunk(const std::vector<int16_t>& samples)
{
    return Chunk("data", {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)});
}

/// At 120 beats a minute.
inline std::string AcidChunk(int32_t beats)
{
    return Chunk("acid", Bytes(0, 0, 0.0f, beats, uint16_t{4}, uint16_t{4}, 120.0f));
}

struct CuePoint {
    int32_t frame;
    int32_t playPosition = 0;
};

/// The cues' ids count from 1.
inline std::string CueChunk(const std::vector<CuePoint>& cues)
{
    std::string body = Bytes(static_cast<int32_t>(cues.size()));
    int32_t id = 0;
    for (const CuePoint& cue : cues)
        body += Bytes(++id, cue.playPosition) + "data" + Bytes(0, 0, cue.frame);
    return Chunk("cue ", body);
}

} // namespace marrowfen::test
