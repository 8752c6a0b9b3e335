/*
 * Converts a recorder's WAV stream into raw stereo, and swaps a finished folder into place.
 * ConvertTrack lets FindAudio read up to the samples, then copies them piece by piece, so memory
 * use does not depend on the track's length. SwapInFolder moves the old folder aside first, so
 * that it can be put back.
 */
#include "app/mobile/DeviceTracks.h"

#include "foundation/files/DStream.h"
#include "foundation/files/PathNames.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace marrowfen {

namespace {

// Must stay a multiple of the sample size, or a piece would end in the middle of a sample.
constexpr int64_t kPieceBytes = 4096;
constexpr int64_t kSampleBytes = 2;
constexpr int64_t kTagBytes = 4;

bool ReadExactly(DStream& stream, void* destination, int64_t count)
{
    return stream.Read(destination, count) == count;
}

// Reads and discards, so the stream need not seek. A count of 10000 takes reads of 4096, 4096 and
// 1808 bytes.
bool Skip(DStream& stream, int64_t count)
{
    char skipped[kPieceBytes];
    for (; count > 0; count -= kPieceBytes)
        if (!ReadExactly(stream, skipped, std::min(count, kPieceBytes)))
            return false;
    return true;
}

// Made of single bytes, so it has no padding and can be read straight from the stream.
struct ChunkHeader {
    char tag[kTagBytes];
    uint8_t length[4];

    bool Is(const char* name) const { return std::memcmp(tag, name, kTagBytes) == 0; }
    // The lowest byte comes first. The top byte is widened before its shift, so that lengths from
    // 2 GiB up do not turn negative.
    int64_t Length() const { return length[0] | length[1] << 8 | length[2] << 16 | int64_t{length[3]} << 24; }
};

/// Reads up to the first sample, and gives the length of the audio.
std::optional<int64_t> FindAudio(DStream& wave)
{
    ChunkHeader chunk;
    if (!ReadExactly(wave, &chunk, sizeof chunk) || !chunk.Is("RIFF") || !Skip(wave, kTagBytes))
        return std::nullopt;
    while (ReadExactly(wave, &chunk, sizeof chunk)) {
        if (chunk.Is("data"))
            return chunk.Length();
        // A chunk of odd length is padded.
        if (!Skip(wave, chunk.Length() + chunk.Length() % 2))
            break;
    }
    return std::nullopt;
}

// Accepts a folder with or without the slash. The slash has to go, or ".replaced" would name
// something inside the folder instead of beside it.
std::filesystem::path WithoutTrailingSlash(const std::string& folder)
{
    return std::filesystem::path(WithTrailingSlash(folder)).parent_path();
}

} // namespace

// The format chunk is passed over unread, so the caller must know that the samples are 16-bit
// mono. After a failure the layer may hold part of the track.
bool ConvertTrack(DStream& wave, DStream& layer, const TrackProgress& progress)
{
    const auto length = FindAudio(wave);
    if (!length || *length % kSampleBytes != 0)
        return false;
    // Bytes after a length of 0 are the audio of a file whose header was never finished.
    if (*length == 0)
        return !Skip(wave, 1);

    int16_t mono[kPieceBytes / kSampleBytes];
    int16_t stereo[2 * std::size(mono)];
    for (int64_t left = *length; left > 0; left -= kPieceBytes) {
        const int64_t bytes = std::min(left, kPieceBytes);
        if (!ReadExactly(wave, mono, bytes))
            return false;
        for (int64_t frame = 0; frame < bytes / kSampleBytes; ++frame)
            stereo[2 * frame] = stereo[2 * frame + 1] = mono[frame];
        if (layer.Write(stereo, 2 * bytes) != 2 * bytes)
            return false;
        progress(bytes, *length);
    }
    return true;
}

bool SwapInFolder(const std::string& staged, const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path source = WithoutTrailingSlash(staged);
    const fs::path target = WithoutTrailingSlash(folder);
    const fs::path replaced = source.string() + ".replaced";

    std::error_code error, ignored;
    // A leftover of an earlier swap would block the rename below.
    fs::remove_all(replaced, ignored);
    fs::rename(target, replaced, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return false;
    fs::rename(source, target, error);
    if (error) {
        // Fails harmlessly when there was no old folder to bring back.
        fs::rename(replaced, target, ignored);
        return false;
    }
    // Not DPath::Delete, which would spare the files that the outgoing riff has open.
    fs::remove_all(replaced, ignored);
    return true;
}

} // namespace marrowfen
