#pragma once

#include "foundation/Geometry.h"

#include <optional>
#include <span>
#include <vector>

namespace marrowfen {

struct DDecodedBmp {
    int width = 0;
    int height = 0;
    /// Row by row from the top.
    std::vector<DColor> pixels;
};

/// Reads an uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel. Nothing for any other data, or a file cut short.
std::optional<DDecodedBmp> DecodeBmp(std::span<const uint8_t> bytes);

} // namespace marrowfen
