#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace marrowfen {

class DStream;

/// Hears of each piece that has been read: its size, and that of the whole track, which is never 0.
using TrackProgress = std::function<void(int64_t pieceBytes, int64_t trackBytes)>;

/// Turns a recorder's track, a WAV file of 16-bit mono samples, into a layer's raw stereo. It only reads forwards, and
/// trusts no length. False when the audio is not all there. Throws DException when the layer cannot be written.
[[nodiscard]] bool ConvertTrack(DStream& wave, DStream& layer, const TrackProgress& progress);

/// Puts the staged folder in the place of the other, which may be missing, and whose files may be open. Both must be on
/// one volume. On failure both are as they were.
[[nodiscard]] bool SwapInFolder(const std::string& staged, const std::string& folder);

} // namespace marrowfen
