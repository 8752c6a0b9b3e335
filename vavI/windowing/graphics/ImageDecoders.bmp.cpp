/*
 * Decodes an uncompressed bitmap held in memory into RGBA pixels. DecodeBmp refuses unsupported
 * headers first, then checks the picture's size and that its rows lie inside the data, and only
 * then walks the pixels. The helpers lean on that order: ReadPixel indexes the bytes of palette
 * pixels unchecked, while header and palette reads go through ReadNumber, which tolerates short
 * data.
 */
#include "windowing/graphics/ImageDecoders.h"

#include <bit>
#include <cstdlib>

namespace marrowfen {

namespace {

// Where the fields lie in the file.
constexpr size_t kPixelOffsetField = 10;
constexpr size_t kInfoSizeField = 14;
constexpr size_t kWidthField = 18;
constexpr size_t kHeightField = 22;
constexpr size_t kDepthField = 28;
constexpr size_t kCompressionField = 30;
// The masks follow a 14-byte file header and 40 bytes of info header, so 54 is also the least size
// that IsSupported accepts.
constexpr size_t kMasksField = 54;

constexpr uint32_t kShortestInfo = 40;
constexpr uint32_t kShortestInfoWithAlpha = 56;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;

struct ChannelMasks {
    uint32_t red = 0xFF0000;
    uint32_t green = 0xFF00;
    uint32_t blue = 0xFF;
    uint32_t alpha = 0;
};

/// Little-endian; bytes past the end count as zero.
uint32_t ReadNumber(std::span<const uint8_t> bytes, size_t offset, size_t length = 4)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length && offset + i < bytes.size(); ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

// Scales the bits under the mask to 0..255: with mask 0xF800 a stored 16 becomes 16 * 255 / 31 =
// 131. A mask of zero gives 255, which makes pictures without alpha opaque.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 255;
    const int shift = std::countr_zero(mask);
    return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / (mask >> shift));
}

ChannelMasks ReadMasks(std::span<const uint8_t> bytes)
{
    if (ReadNumber(bytes, kCompressionField) != kBitFields)
        return {};
    const bool hasAlpha = ReadNumber(bytes, kInfoSizeField) >= kShortestInfoWithAlpha;
    return {ReadNumber(bytes, kMasksField), ReadNumber(bytes, kMasksField + 4), ReadNumber(bytes, kMasksField + 8),
            hasAlpha ? ReadNumber(bytes, kMasksField + 12) : 0};
}

uint32_t ReadPixel(std::span<const uint8_t> bytes, size_t rowStart, size_t x, uint32_t depth)
{
    const size_t bit = x * depth;
    if (depth > 8)
        return ReadNumber(bytes, rowStart + bit / 8, depth / 8);
    // Pixels are packed from the high bits down: at depth 4, x = 3 starts at bit 12, so byte 1 is
    // shifted by 0 and its low four bits are the index.
    const size_t index = (bytes[rowStart + bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    const size_t palette = kInfoSizeField + ReadNumber(bytes, kInfoSizeField);
    // Three bytes, blue first, give 0xRRGGBB, the layout of the default masks. An entry past the
    // end of the data reads as black.
    return ReadNumber(bytes, palette + 4 * index, 3);
}

bool IsSupported(std::span<const uint8_t> bytes)
{
    const uint32_t depth = ReadNumber(bytes, kDepthField, 2);
    const uint32_t compression = ReadNumber(bytes, kCompressionField);
    return bytes.size() >= kMasksField && bytes[0] == 'B' && bytes[1] == 'M' &&
           ReadNumber(bytes, kInfoSizeField) >= kShortestInfo &&
           (depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32) &&
           (compression == kUncompressed || (compression == kBitFields && depth == 32));
}

} // namespace

std::optional<DDecodedImage> DecodeBmp(std::span<const uint8_t> bytes)
{
    if (!IsSupported(bytes))
        return std::nullopt;

    const int64_t width = static_cast<int32_t>(ReadNumber(bytes, kWidthField));
    const int64_t signedHeight = static_cast<int32_t>(ReadNumber(bytes, kHeightField));
    // Taken in 64 bits, so that even the lowest 32-bit height has a positive counterpart.
    const int64_t height = std::abs(signedHeight);
    if (width < 1 || width > kLongestImageSide || height < 1 || height > kLongestImageSide)
        return std::nullopt;

    const uint32_t depth = ReadNumber(bytes, kDepthField, 2);
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 =
    // 16 bytes.
    const int64_t rowLength = (width * depth + 31) / 32 * 4;
    const int64_t start = ReadNumber(bytes, kPixelOffsetField);
    if (start + rowLength * height > std::ssize(bytes))
        return std::nullopt;

    const ChannelMasks masks = ReadMasks(bytes);
    DDecodedImage image{static_cast<int>(width), static_cast<int>(height), {}};
    image.pixels.reserve(width * height);
    for (int64_t y = 0; y < height; ++y) {
        // Rows are stored from the bottom up, unless the height is negative.
        const int64_t row = signedHeight < 0 ? y : height - 1 - y;
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t pixel = ReadPixel(bytes, start + row * rowLength, x, depth);
            image.pixels.push_back({Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue),
                                    Channel(pixel, masks.alpha)});
        }
    }
    return image;
}

} // namespace marrowfen
