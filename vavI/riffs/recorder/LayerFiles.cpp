/*
 * Ties a layer file's extension to its sample layout, converts between that layout and separate
 * left and right float buffers, and creates, opens and retires the buffered streams that layers
 * live in. One set of file kinds serves both directions: a new take gets its extension from the
 * record format, and the layout is later found again from that extension alone. So a file that is
 * renamed to another kind's extension would be decoded wrongly. An unknown extension, a file that
 * will not open and a layer shorter than one chunk end in a DException.
 */
#include "riffs/recorder/LayerFiles.h"

#include "audiofiles/DWavPackStream.h"
#include "audiofiles/DWaveFile.h"
#include "foundation/DException.h"
#include "foundation/DNode.h"
#include "foundation/DThread.h"
#include "foundation/Format.h"
#include "foundation/files/DBufferedFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DCollaboration.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace marrowfen {

namespace {

struct FileKind {
    const char* extension;
    const char* label;
    // The layout that Encode and Decode work on. For a packed kind it is that of the frames going
    // into and out of the stream, not of the bytes on disk.
    LayerFormat format;
    bool isPacked;
};

constexpr FileKind kInt16Stereo{"psi", "PSI", {true, false}, false};
constexpr FileKind kFloatStereo{"psf", "PSF", {true, true}, false};
constexpr FileKind kFloatMono{"paf", "PAF", {false, true}, false};
constexpr FileKind kWavPack{"wv", "WAVPACK", {true, false}, true};

struct Buffering {
    int64_t size;
    uint32_t chunk;
};

// The chunk is also the least length that OpenLayerFile accepts, so raising it shuts out short
// layers that opened before.
constexpr Buffering kFullBuffering{262144, 65536};
constexpr Buffering kHalfBuffering{131072, 32768};

constexpr int kLossyKilobitsPerSecond = 100;
constexpr int kRetriesWhileArriving = 50;
// Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
constexpr float kInt16Step = 1.0f / 32768;
/// 120 dB above full scale: no recording gets there.
constexpr float kLoudestSample = 1e6f;

const FileKind* KindOf(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    for (const FileKind* kind : {&kInt16Stereo, &kFloatStereo, &kFloatMono, &kWavPack})
        if (extension == kind->extension)
            return kind;
    return nullptr;
}

// The channel count matters for Float alone: a mono Int16 or WavPack take is still stored as two
// channels. Both WavPack formats share one kind, since they differ in bit rate and not in layout.
const FileKind& KindFor(RecordFormat format, int channels)
{
    if (format == RecordFormat::Int16)
        return kInt16Stereo;
    if (format == RecordFormat::Float)
        return channels == 2 ? kFloatStereo : kFloatMono;
    return kWavPack;
}

DException OpenFailure(const FileKind& kind, const char* problem)
{
    return DException(Format("Open Layer: %s %s", kind.label, problem));
}

// Turns a DException into null, so that OpenLayerFrames can word the failure itself or try again.
std::unique_ptr<DStream> TryToOpen(const FileKind& kind, const std::string& path, StreamMode mode)
{
    try {
        if (kind.isPacked)
            return DWavPackStream::Open(path, mode, DWavPackStream::kLossless, true);
        return DFileStream::Open(path, mode);
    } catch (const DException&) {
        return nullptr;
    }
}

DLayerStreamPtr Buffered(std::unique_ptr<DStream> inner, StreamMode mode, DNode* filler, Buffering buffering)
{
    std::string path = inner->GetPath();
    return std::make_shared<DBufferedFileStream>(std::move(inner), mode, std::move(path), filler, buffering.size,
                                                 buffering.chunk);
}

// Copies bytes instead of casting the pointer, because the buffer need not be aligned for Sample.
// The index counts samples, not bytes or frames.
template <class Sample>
Sample Load(const void* stored, int index)
{
    Sample sample;
    std::memcpy(&sample, static_cast<const char*>(stored) + index * sizeof sample, sizeof sample);
    return sample;
}

template <class Sample>
void Store(void* stored, int index, Sample sample)
{
    std::memcpy(static_cast<char*>(stored) + index * sizeof sample, &sample, sizeof sample);
}

float ToSample(int16_t stored)
{
    return kInt16Step * stored;
}

/// A damaged file can hold anything, and what is no number would stay in every filter and echo that it reached.
float ToSample(float stored)
{
    // A NaN fails every comparison, so it takes the zero branch along with the infinities. Float
    // samples may exceed full scale: 2.0 passes unchanged.
    return std::abs(stored) <= kLoudestSample ? stored : 0.0f;
}

// Frame 3 is read from samples 6 and 7. Stored sets both the step through the buffer and which
// ToSample is used.
template <class Stored>
void Deinterleave(const void* stored, int frames, float* left, float* right)
{
    for (int frame = 0; frame < frames; ++frame) {
        left[frame] = ToSample(Load<Stored>(stored, 2 * frame));
        right[frame] = ToSample(Load<Stored>(stored, 2 * frame + 1));
    }
}

// What convert returns sets the width of a stored sample, so the buffer must hold two of those for
// each frame.
template <class Convert>
void Interleave(const float* left, const float* right, int frames, void* stored, Convert convert)
{
    for (int frame = 0; frame < frames; ++frame) {
        Store(stored, 2 * frame, convert(left[frame]));
        Store(stored, 2 * frame + 1, convert(right[frame]));
    }
}

} // namespace

// Looks at the name only and opens nothing.
std::optional<LayerFormat> LayerFormat::OfFile(const std::string& path)
{
    const FileKind* kind = KindOf(path);
    return kind ? std::optional(kind->format) : std::nullopt;
}

void LayerFormat::Decode(const void* stored, int frames, float* left, float* right) const
{
    if (!isFloat) {
        Deinterleave<int16_t>(stored, frames, left, right);
    } else if (isStereo) {
        Deinterleave<float>(stored, frames, left, right);
    } else {
        for (int frame = 0; frame < frames; ++frame)
            left[frame] = right[frame] = ToSample(Load<float>(stored, frame));
    }
}

// A mono layout keeps the left channel alone, and Decode later gives it to both sides.
void LayerFormat::Encode(const float* left, const float* right, int frames, void* stored) const
{
    if (!isFloat)
        Interleave(left, right, frames, stored, DWaveFile::FloatToShort);
    else if (isStereo)
        Interleave(left, right, frames, stored, [](float sample) { return sample; });
    else
        std::memcpy(stored, left, frames * sizeof(float));
}

std::string MakeTakeFilePrefix()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    // The filler's loop and a thread that calls Take on an empty pool may both be here, so the
    // date goes into a local and not into the static one that localtime shares.
    localtime_r(&now, &date);
    return Format("%04d%02d%02d_%d_", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, Microseconds());
}

DLayerStreamPtr CreateTakeFile(const std::string& prefix, RecordFormat format, int channels, DNode* filler)
{
    const FileKind& kind = KindFor(format, channels);
    const std::string path = prefix + '.' + kind.extension;
    if (!kind.isPacked)
        return Buffered(DFileStream::Create(path, StreamMode::ReadWrite), StreamMode::ReadWrite, filler,
                        kFullBuffering);

    const bool lossy = format == RecordFormat::WavPackLossy;
    auto packed = DWavPackStream::Open(path, StreamMode::Write,
                                       lossy ? kLossyKilobitsPerSecond : DWavPackStream::kLossless, true);
    // Open can also report failure by returning null. Throwing here lets the take pool and the
    // recorder handle it like any other DException.
    if (!packed)
        throw DException("Unable to create the take file " + path);
    return Buffered(std::move(packed), StreamMode::ReadWrite, filler, lossy ? kHalfBuffering : kFullBuffering);
}

std::unique_ptr<DStream> OpenLayerFrames(const std::string& path, StreamMode mode)
{
    const FileKind* kind = KindOf(path);
    if (!kind)
        throw DException("Open Layer: Layer Stream Failed Not An Audio File");

    // Another musician's layer may still be arriving.
    int retries = kind->isPacked && DCollaboration::Current()->IsConnected() ? kRetriesWhileArriving : 0;
    for (;; --retries) {
        // Stands when the file exists and has content but did not open. The reason is worked out
        // afresh on each attempt, so the exception tells of the last one.
        const char* problem = "File cannot be opened";
        if (!DPath::Exists(path))
            problem = "File not found";
        else if (GetFileSize(path) == 0)
            problem = "File size is zero";
        else if (auto frames = TryToOpen(*kind, path, mode))
            return frames;
        if (retries == 0)
            throw OpenFailure(*kind, problem);
    }
}

DLayerStreamPtr OpenLayerFile(const std::string& path, StreamMode mode, DNode* filler)
{
    std::unique_ptr<DStream> frames = OpenLayerFrames(path, mode);
    // The pointer cannot be null here, since OpenLayerFrames has thrown for an unknown extension.
    const FileKind& kind = *KindOf(path);
    const Buffering buffering = kind.isPacked ? kHalfBuffering : kFullBuffering;
    // The recorder drops takes below the same mark. With 16-bit stereo at 4 bytes a frame, a
    // 65536-byte chunk is 16384 frames.
    if (frames->GetLength() < buffering.chunk)
        throw OpenFailure(kind, "File BlockSize is too short");
    return Buffered(std::move(frames), mode, filler, buffering);
}

// The stream must not be null. Without a filler, the caller's thread gives up this reference on
// return; with one, the empty task exists just to carry the reference to the filler's loop and
// drop it there.
void RetireLayerStream(DLayerStreamPtr stream, FileFate fate, DNode* filler)
{
    if (fate == FileFate::Delete)
        stream->DeleteWithFile();
    else
        stream->Close();
    // Giving its rings back to the system is no work for the audio thread either.
    if (filler)
        filler->Post([last = std::move(stream)] {});
}

} // namespace marrowfen
