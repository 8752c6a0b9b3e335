#pragma once

#include "foundation/files/DStream.h"

#include <memory>
#include <optional>
#include <string>

// The files that hold layers. The raw kinds have no header and no sample rate: little-endian frames from byte 0.
//
//     .psi   16-bit stereo        .psf   float stereo        .paf   float mono
//     .wv    WavPack, one channel on disk, which its stream presents like a .psi file

namespace marrowfen {

class DBufferedFileStream;
class DNode;

using DLayerStreamPtr = std::shared_ptr<DBufferedFileStream>;

/// What new takes are written as.
enum class RecordFormat { Int16 = 0, Float = 1, WavPack = 2, WavPackLossy = 6 };

/// The frames that a layer's stream delivers.
struct LayerFormat {
    /// By the file's extension; nothing for a file that is no layer file.
    static std::optional<LayerFormat> OfFile(const std::string& path);

    int FrameSize() const { return (isStereo ? 2 : 1) * (isFloat ? 4 : 2); }

    /// Turns frames as they are stored into samples. A mono frame goes to both sides.
    void Decode(const void* stored, int frames, float* left, float* right) const;
    /// The reverse. 16-bit samples saturate and round toward zero; a mono frame is the left side.
    void Encode(const float* left, const float* right, int frames, void* stored) const;

    bool isStereo = true;
    bool isFloat = false;
};

/// The date and the microseconds since the machine started, as in "20090314_123456789_".
std::string MakeTakeFilePrefix();

/// Makes the file of a new take, named the prefix and the format's extension. Throws DException.
DLayerStreamPtr CreateTakeFile(const std::string& prefix, RecordFormat format, int channels, DNode* filler);

/// Opens a layer file for playing. Throws DException, also for a file that is shorter than one chunk of its stream.
DLayerStreamPtr OpenLayerFile(const std::string& path, StreamMode mode, DNode* filler);

/// The frames of a layer file, straight from the disk. Throws DException.
std::unique_ptr<DStream> OpenLayerFrames(const std::string& path, StreamMode mode = StreamMode::Read);

enum class FileFate { Keep, Delete };

/// Closes and frees a stream on the filler's loop, behind the work that it has queued there. A file that something
/// else has open stays, whatever its fate.
void RetireLayerStream(DLayerStreamPtr stream, FileFate fate, DNode* filler);

} // namespace marrowfen
