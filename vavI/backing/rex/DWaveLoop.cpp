#include "backing/rex/DWaveLoop.h"

#include "engine/transport/DPPQConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace marrowfen {

struct DWaveLoop::Cue {
    uint32_t id;
    uint32_t playPosition;
    uint32_t chunkId;
    uint32_t chunkStart;
    uint32_t blockStart;
    uint32_t frame;
};

namespace {

constexpr size_t kFileHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint16_t kFormatInteger = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xfffe;
constexpr size_t kSubFormatOffset = 24;

constexpr int64_t kLowestRate = 4000;
constexpr int64_t kHighestRate = 384000;
constexpr uint32_t kMostBeats = INT32_MAX / kTicksPerQuarterNote;
constexpr uint32_t kMostListEntries = 16384;
constexpr double kSlowestGuess = 80;

struct Format {
    uint16_t tag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t bytesPerSecond;
    uint16_t frameBytes;
    uint16_t bits;
};

struct Acid {
    uint32_t flags;
    uint16_t rootNote;
    uint16_t reservedWord;
    float reservedReal;
    uint32_t beats;
    uint16_t denominator;
    uint16_t numerator;
    float tempo;
};

struct PlayListEntry {
    uint32_t cueId;
    uint32_t frames;
    uint32_t repeats;
};

/// Every field of the file is read through this, so none is read from beyond its chunk.
template <class T>
std::optional<T> ValueAt(std::string_view bytes, size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

/// A count, and that many entries.
template <class T>
bool ReadList(std::string_view chunk, std::vector<T>& entries)
{
    const auto count = ValueAt<uint32_t>(chunk, 0);
    if (!count || *count > kMostListEntries)
        return false;
    for (size_t index = 0; index < *count; ++index) {
        const auto entry = ValueAt<T>(chunk, sizeof(uint32_t) + index * sizeof(T));
        if (!entry)
            return false;
        entries.push_back(*entry);
    }
    return true;
}

struct Chunks {
    std::string_view format, data, acid, cues, playList;

    std::string_view* Named(std::string_view id)
    {
        const std::pair<std::string_view, std::string_view*> known[] = {
            {"fmt ", &format}, {"data", &data}, {"acid", &acid}, {"cue ", &cues}, {"plst", &playList}};
        for (const auto& [name, chunk] : known)
            if (name == id)
                return chunk;
        return nullptr;
    }
};

std::optional<Chunks> FindChunks(std::string_view bytes)
{
    if (bytes.size() < kFileHeaderBytes || !bytes.starts_with("RIFF") || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;

    // The size in the file's header is often wrong, and some tools append tags that are no chunk. So the walk goes by
    // the bytes that are there, and only a chunk that we need must be whole.
    Chunks chunks;
    for (size_t offset = kFileHeaderBytes; const auto size = ValueAt<uint32_t>(bytes, offset + 4);) {
        if (std::string_view* chunk = chunks.Named(bytes.substr(offset, 4))) {
            *chunk = bytes.substr(offset + kChunkHeaderBytes, *size);
            if (chunk->size() < *size)
                return std::nullopt;
        }
        offset += kChunkHeaderBytes + size_t{*size} + *size % 2;
    }
    return chunks;
}

template <int kBytes>
void ConvertIntegers(const char* source, size_t stride, size_t count, float* samples)
{
    constexpr float kScale = 1.0f / 2147483648.0f;
    constexpr uint32_t kOffset = kBytes == 1 ? 0x80000000 : 0; // Only 8-bit samples are unsigned.
    for (size_t index = 0; index < count; ++index, source += stride) {
        uint32_t bits = 0;
        std::memcpy(&bits, source, kBytes);
        samples[index] = static_cast<float>(static_cast<int32_t>((bits << (32 - 8 * kBytes)) ^ kOffset)) * kScale;
    }
}

template <class Real>
void ConvertReals(const char* source, size_t stride, size_t count, float* samples)
{
    for (size_t index = 0; index < count; ++index, source += stride) {
        Real value;
        std::memcpy(&value, source, sizeof value);
        samples[index] = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp<Real>(value, -1, 1));
    }
}

} // namespace

std::optional<DWaveLoop> DWaveLoop::Parse(std::string_view bytes)
{
    const std::optional<Chunks> chunks = FindChunks(bytes);
    DWaveLoop loop;
    std::vector<Cue> cues;
    if (!chunks || !loop.ReadFormat(chunks->format) || !ReadCues(chunks->cues, cues))
        return std::nullopt;
    loop.mData = chunks->data;
    if (loop.Frames() == 0)
        return std::nullopt;

    const bool statesTempo = loop.ReadAcid(chunks->acid);
    if (loop.mBeats == 0)
        loop.GuessBeats();
    if (loop.mBeats > kMostBeats)
        return std::nullopt;
    if (!statesTempo)
        loop.mTempo = loop.mBeats / loop.Minutes(loop.Frames());

    if (statesTempo && !chunks->playList.empty() && !loop.SliceByPlayList(chunks->playList, cues))
        return std::nullopt;
    if (loop.mSlices.empty())
        loop.SliceAtCues(cues);
    return loop;
}

bool DWaveLoop::IsUsableRate(int64_t sampleRate)
{
    return sampleRate >= kLowestRate && sampleRate <= kHighestRate;
}

int32_t DWaveLoop::LoopTicks() const
{
    return static_cast<int32_t>(mBeats * kTicksPerQuarterNote);
}

void DWaveLoop::Read(const Slice& slice, int channel, float* samples) const
{
    const size_t offset = slice.firstFrame * FrameBytes() + static_cast<size_t>(channel) * mSampleBytes;
    mConvert(mData.data() + offset, FrameBytes(), slice.frames, samples);
}

bool DWaveLoop::ReadCues(std::string_view chunk, std::vector<Cue>& cues)
{
    return chunk.empty() || ReadList(chunk, cues);
}

bool DWaveLoop::ReadFormat(std::string_view chunk)
{
    struct Encoding {
        uint16_t tag;
        int bytes;
        Converter convert;
    };
    static constexpr Encoding kEncodings[] = {
        {kFormatInteger, 1, ConvertIntegers<1>}, {kFormatInteger, 2, ConvertIntegers<2>},
        {kFormatInteger, 3, ConvertIntegers<3>}, {kFormatInteger, 4, ConvertIntegers<4>},
        {kFormatFloat, 4, ConvertReals<float>},  {kFormatFloat, 8, ConvertReals<double>}};

    const auto format = ValueAt<Format>(chunk, 0);
    if (!format || format->channels == 0 || !IsUsableRate(format->sampleRate))
        return false;
    mChannels = format->channels;
    mSampleRate = static_cast<int32_t>(format->sampleRate);
    mSampleBytes = (format->bits + 7) / 8;

    const auto tag = format->tag == kFormatExtensible ? ValueAt<uint16_t>(chunk, kSubFormatOffset) : format->tag;
    for (const Encoding& encoding : kEncodings)
        if (tag == encoding.tag && mSampleBytes == encoding.bytes)
            mConvert = encoding.convert;
    return mConvert && format->frameBytes == FrameBytes();
}

bool DWaveLoop::ReadAcid(std::string_view chunk)
{
    const auto acid = ValueAt<Acid>(chunk, 0);
    if (!acid || acid->beats == 0)
        return false;
    mBeats = acid->beats;
    mNumerator = acid->numerator;
    mDenominator = acid->denominator;
    mTempo = acid->tempo;
    return std::isfinite(mTempo) && mTempo > 0;
}

void DWaveLoop::GuessBeats()
{
    mBeats = 1;
    while (mBeats / Minutes(Frames()) < kSlowestGuess)
        mBeats *= 2;
}

void DWaveLoop::SliceAtCues(const std::vector<Cue>& cues)
{
    std::vector<uint32_t> edges{0, Frames()};
    for (const Cue& cue : cues)
        edges.push_back(std::min(cue.frame, Frames()));
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    for (size_t index = 0; index + 1 < edges.size(); ++index) {
        const double tick = std::round(static_cast<double>(edges[index]) * LoopTicks() / Frames());
        mSlices.push_back({static_cast<int32_t>(tick), edges[index], edges[index + 1] - edges[index]});
    }
}

bool DWaveLoop::SliceByPlayList(std::string_view chunk, const std::vector<Cue>& cues)
{
    std::vector<PlayListEntry> entries;
    if (!ReadList(chunk, entries))
        return false;
    std::map<uint32_t, Cue> cuesById;
    for (const Cue& cue : cues)
        cuesById.emplace(cue.id, cue);

    for (const PlayListEntry& entry : entries) {
        const auto found = cuesById.find(entry.cueId);
        if (found == cuesById.end())
            return false;
        const Cue& cue = found->second;
        if (cue.frame > Frames() || entry.frames > Frames() - cue.frame)
            return false;
        const double tick = std::round(Minutes(cue.playPosition) * mTempo * kTicksPerQuarterNote);
        if (entry.frames > 0 && tick < LoopTicks())
            mSlices.push_back({static_cast<int32_t>(tick), cue.frame, entry.frames});
    }
    return true;
}

} // namespace marrowfen
