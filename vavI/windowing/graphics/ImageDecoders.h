#pragma once

#include "foundation/Geometry.h"

#include <optional>
#include <span>
#include <vector>

// Pictures also come from peers and the web, so each of these answers nothing for data that is damaged, too large or
// of another format. JUCE's own readers cannot recover from an error in the system's libpng or libjpeg.
namespace marrowfen {

inline constexpr int64_t kLongestImageSide = 16384;

struct DDecodedImage {
    int width = 0;
    int height = 0;
    /// Row by row from the top.
    std::vector<DColor> pixels;
};

std::optional<DDecodedImage> DecodePng(std::span<const uint8_t> bytes);
std::optional<DDecodedImage> DecodeJpeg(std::span<const uint8_t> bytes);
/// Uncompressed, of 1, 4, 8, 24 or 32 bits a pixel.
std::optional<DDecodedImage> DecodeBmp(std::span<const uint8_t> bytes);

} // namespace marrowfen
