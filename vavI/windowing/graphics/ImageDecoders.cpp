/*
 * Decodes PNG and JPEG data from memory into RGBA pixels through libpng and libjpeg. In both cases
 * the header is read first, MakeRoom then checks the size and allocates the pixels, and the
 * library writes straight into them. A guard set up before the reading releases the library's
 * state afterwards.
 */
#include "windowing/graphics/ImageDecoders.h"

#include "foundation/ScopeGuard.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace marrowfen {

namespace {

static_assert(sizeof(DColor) == 4, "The libraries write red, green, blue and alpha bytes straight into the pixels.");

bool MakeRoom(DDecodedImage& image, int64_t width, int64_t height)
{
    if (width > kLongestImageSide || height > kLongestImageSide)
        return false;
    image = {static_cast<int>(width), static_cast<int>(height), std::vector<DColor>(width * height)};
    return true;
}

struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};

    /// libjpeg leaves by a long jump, so nothing here may need destroying.
    bool Read(std::span<const uint8_t> bytes, DDecodedImage& image)
    {
        info.err = jpeg_std_error(&errors);
        info.client_data = this;
        errors.error_exit = [](j_common_ptr from) {
            std::longjmp(static_cast<JpegReader*>(from->client_data)->failed, 1);
        };
        errors.output_message = [](j_common_ptr) {};
        // Must come before the first library call that can fail, because error_exit jumps back
        // here. The pixels belong to the caller's image, so the jump does not lose them.
        if (setjmp(failed) != 0)
            return false;

        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        if (!MakeRoom(image, info.image_width, info.image_height))
            return false;
        // Has to follow jpeg_read_header, which sets a default colour space of its own.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            auto row = reinterpret_cast<JSAMPROW>(&image.pixels[size_t{info.output_scanline} * info.output_width]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        return true;
    }
};

} // namespace

std::optional<DDecodedImage> DecodePng(std::span<const uint8_t> bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const ScopeGuard release([&] { png_image_free(&png); });
    DDecodedImage image;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) || !MakeRoom(image, png.width, png.height))
        return std::nullopt;

    // Replaces the file's own format, which reading the header filled in. The row stride of 0
    // below stands for tightly packed rows.
    png.format = PNG_FORMAT_RGBA;
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    return image;
}

std::optional<DDecodedImage> DecodeJpeg(std::span<const uint8_t> bytes)
{
    JpegReader reader;
    // The info starts out zeroed, so this can run even when creating the decoder failed.
    const ScopeGuard release([&] { jpeg_destroy_decompress(&reader.info); });
    DDecodedImage image;
    return reader.Read(bytes, image) ? std::optional(std::move(image)) : std::nullopt;
}

} // namespace marrowfen
