/*
 * Reads 16-bit WAVE recordings as one channel of floats and writes a loop as a stereo WAVE file.
 * WriteLoop stores each sound once, and the cue and play list chunks say when it is played and for
 * how long. The structs are copied to and from the file just as they lie in memory, so their field
 * order and sizes are the file format, and the machine must be little-endian.
 */
#include "Wave.h"

#include "Files.h"

#include <cmath>
#include <stdexcept>

namespace marrowfen::drums {
namespace {

constexpr size_t kFileHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint16_t kChannels = 2;

// Play positions count frames at this tempo, where a frame is shorter than a tick and so no tick is lost.
constexpr float kListTempo = 120;

struct Format {
    uint16_t tag = 1;
    uint16_t channels = kChannels;
    uint32_t sampleRate = kSampleRate;
    uint32_t bytesPerSecond = kSampleRate * kChannels * sizeof(int16_t);
    uint16_t frameBytes = kChannels * sizeof(int16_t);
    uint16_t bits = 16;
};

struct Acid {
    uint32_t flags = 0;
    uint16_t rootNote = 60;
    uint16_t reservedWord = 128;
    float reservedReal = 0;
    uint32_t beats;
    uint16_t denominator = 4;
    uint16_t numerator = 4;
    float tempo = kListTempo;
};

struct Cue {
    uint32_t id;
    uint32_t playPosition;
    char chunk[4] = {'d', 'a', 't', 'a'};
    uint32_t chunkStart = 0;
    uint32_t blockStart = 0;
    uint32_t frame;
};

struct PlayListEntry {
    uint32_t cueId;
    uint32_t frames;
    uint32_t repeats = 1;
};

template <class T>
std::string BytesOf(const T& value)
{
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// A read that runs over the end throws here, and one that starts beyond it makes copy throw
// std::out_of_range. FindChunk relies on this to end its search when the chunk is not there.
template <class T>
T ValueAt(const std::string& bytes, size_t offset)
{
    T value;
    if (bytes.copy(reinterpret_cast<char*>(&value), sizeof value, offset) != sizeof value)
        throw std::runtime_error("a sample file is cut short");
    return value;
}

// Adds no padding byte, so the contents must have an even length, as they do in WriteLoop.
std::string Chunk(const std::string& id, const std::string& contents)
{
    return id + BytesOf(static_cast<uint32_t>(contents.size())) + contents;
}

std::string FindChunk(const std::string& file, const std::string& id)
{
    for (size_t offset = kFileHeaderBytes;;) {
        const auto size = ValueAt<uint32_t>(file, offset + id.size());
        if (file.compare(offset, id.size(), id) == 0)
            return file.substr(offset + kChunkHeaderBytes, size);
        // A chunk of odd size is followed by a padding byte: size 5 moves on by 8 + 5 + 1 = 14.
        offset += kChunkHeaderBytes + size + size % 2;
    }
}

// At 120 beats a minute a beat lasts half a second, so kTicksPerBeat ticks give 22050 frames.
uint32_t PlayPosition(int tick)
{
    return static_cast<uint32_t>(std::lround(tick * 60.0 * kSampleRate / (kListTempo * kTicksPerBeat)));
}

} // namespace

std::vector<float> ReadSample(const std::string& path)
{
    const std::string file = skin::ReadBytes(path);
    const auto format = ValueAt<Format>(FindChunk(file, "fmt "), 0);
    if (format.bits != Format().bits || format.sampleRate != kSampleRate || format.frameBytes == 0)
        throw std::runtime_error(path + " must have 16 bits at 44100 Hz");

    const std::string data = FindChunk(file, "data");
    std::vector<float> samples(data.size() / format.frameBytes);
    // Takes the first sample of each frame, so only the left channel of a stereo recording is
    // used.
    for (size_t frame = 0; frame < samples.size(); ++frame)
        samples[frame] = ValueAt<int16_t>(data, frame * format.frameBytes) / 32768.0f;
    return samples;
}

std::string WriteLoop(const std::vector<Sound>& sounds, const std::vector<Placement>& placements, int beats)
{
    std::string data;
    std::vector<uint32_t> firstFrames;
    for (const Sound& sound : sounds) {
        // Has to come before the append, while data still ends where this sound will begin.
        firstFrames.push_back(static_cast<uint32_t>(data.size() / Format().frameBytes));
        data.append(reinterpret_cast<const char*>(sound.data()), sound.size() * sizeof(int16_t));
    }

    std::string cues = BytesOf(static_cast<uint32_t>(placements.size()));
    std::string playList = cues;
    uint32_t id = 0;
    for (const auto& [tick, sound] : placements) {
        // Ids count from 1, and the play list entry below must carry the same id as its cue.
        cues += BytesOf(Cue{.id = ++id, .playPosition = PlayPosition(tick), .frame = firstFrames[sound]});
        playList += BytesOf(PlayListEntry{id, static_cast<uint32_t>(sounds[sound].size() / kChannels)});
    }

    return Chunk("RIFF", "WAVE" + Chunk("fmt ", BytesOf(Format())) + Chunk("data", data) + Chunk("cue ", cues) +
                             Chunk("plst", playList) +
                             Chunk("acid", BytesOf(Acid{.beats = static_cast<uint32_t>(beats)})));
}

} // namespace marrowfen::drums
