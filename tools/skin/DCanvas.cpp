/*
 * Draws shapes, symbols and text with Cairo on a picture in memory and encodes it as PNG or BMP.
 * Most shapes trace a path in the Cairo context, then Fill or Stroke looks up the colour in the
 * theme and uses the path up, so the next shape starts clean. Path, colour and line width are
 * state that the methods share, and each sets what it needs before it paints. Surround and Text
 * also change the fill rule or the transform, so they save the context and restore it.
 */
#include "DCanvas.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace marrowfen::skin {
namespace {

constexpr double kCapHeight = 0.727;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Cairo counts from three o'clock.
double CairoAngle(double angle)
{
    // So 0 becomes -90, which points up because y grows downward, and 90 becomes 0.
    return Radians(angle - 90);
}

void AppendLittleEndian(std::string& bytes, uint32_t value, int size)
{
    // The low byte goes first: 0x112233 with a size of 3 gives 33, 22, 11. The size may not exceed
    // 4, the width of the value.
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

} // namespace

Point OnCircle(Point centre, double radius, double angle)
{
    return {centre.x + radius * std::sin(Radians(angle)), centre.y - radius * std::cos(Radians(angle))};
}

DCanvas::DCanvas(const DTheme& theme, double width, double height)
    : mTheme(&theme),
      mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)),
               cairo_surface_destroy),
      mCairo(cairo_create(mSurface.get()), cairo_destroy)
{
    cairo_set_line_cap(mCairo.get(), CAIRO_LINE_CAP_ROUND);
    cairo_set_tolerance(mCairo.get(), 0.02);
}

Rect DCanvas::Bounds() const
{
    return {0, 0, static_cast<double>(cairo_image_surface_get_width(mSurface.get())),
            static_cast<double>(cairo_image_surface_get_height(mSurface.get()))};
}

DCanvas DCanvas::Crop(const Rect& area) const
{
    DCanvas part(*mTheme, area.width, area.height);
    // The negative offset brings the area's corner to the new origin. Any of the area that lies
    // outside this canvas stays transparent.
    cairo_set_source_surface(part.mCairo.get(), mSurface.get(), -area.x, -area.y);
    cairo_paint(part.mCairo.get());
    return part;
}

void DCanvas::UseColour(const std::string& name)
{
    const Colour colour = mTheme->FindColour(name);
    cairo_set_source_rgba(mCairo.get(), colour.red, colour.green, colour.blue, colour.alpha);
}

void DCanvas::Fill(const std::string& colour)
{
    UseColour(colour);
    cairo_fill(mCairo.get());
}

void DCanvas::Stroke(const std::string& colour, double width)
{
    UseColour(colour);
    cairo_set_line_width(mCairo.get(), width);
    cairo_stroke(mCairo.get());
}

void DCanvas::TraceBox(const Rect& box, double radius, Corners corners)
{
    const auto corner = [&](Corners side, Corners end, double x, double y, double angle) {
        // An arc of radius 0 is just the corner point, so square corners take the same way. With
        // Corners::Top, the top right corner matches by its end, while the bottom right one
        // matches neither and stays square.
        const double r = corners == Corners::All || corners == side || corners == end ? radius : 0;
        cairo_arc(mCairo.get(), side == Corners::Left ? x + r : x - r, end == Corners::Top ? y + r : y - r, r,
                  CairoAngle(angle), CairoAngle(angle + 90));
    };
    // Keeps the path traced so far, which Surround needs, but draws no line from it to this box.
    cairo_new_sub_path(mCairo.get());
    // Clockwise from the top right. Cairo joins each arc to the point before it with a line, and
    // those lines are the sides.
    corner(Corners::Right, Corners::Top, box.Right(), box.y, 0);
    corner(Corners::Right, Corners::Bottom, box.Right(), box.Bottom(), 90);
    corner(Corners::Left, Corners::Bottom, box.x, box.Bottom(), 180);
    corner(Corners::Left, Corners::Top, box.x, box.y, 270);
    cairo_close_path(mCairo.get());
}

void DCanvas::Box(const Rect& box, const std::string& colour, double radius, Corners corners)
{
    TraceBox(box, radius, corners);
    Fill(colour);
}

void DCanvas::Outline(const Rect& box, const std::string& colour, double radius, double width)
{
    // The stroke straddles its path, so the path moves in by half the width. With width 2 and
    // radius 6 it is inset by 1 with radius 5, and the outer edge follows the box with radius 6.
    TraceBox(box.Inset(width / 2), std::max(0.0, radius - width / 2), Corners::All);
    Stroke(colour, width);
}

void DCanvas::Surround(const Rect& box, const std::string& colour, double radius)
{
    cairo_save(mCairo.get());
    // Under this rule an area covered twice stays empty. The first trace isn't filled, so Box
    // fills the canvas and the box as one path. The default rule would fill the box too, since
    // both run the same way round.
    cairo_set_fill_rule(mCairo.get(), CAIRO_FILL_RULE_EVEN_ODD);
    TraceBox(Bounds(), 0, Corners::All);
    Box(box, colour, radius);
    cairo_restore(mCairo.get());
}

void DCanvas::Disc(Point centre, double radius, const std::string& colour)
{
    cairo_arc(mCairo.get(), centre.x, centre.y, radius, 0, Radians(360));
    Fill(colour);
}

void DCanvas::Ring(Point centre, double radius, const std::string& colour, double width)
{
    Arc(centre, radius, 0, 360, colour, width);
}

void DCanvas::Arc(Point centre, double radius, double from, double to, const std::string& colour, double width)
{
    // Cairo goes clockwise from the first angle to the second, so swapped ends would give the rest
    // of the circle. From 30 to -90 this draws the 120 degrees between them, not the other 240.
    cairo_arc(mCairo.get(), centre.x, centre.y, radius, CairoAngle(std::min(from, to)), CairoAngle(std::max(from, to)));
    Stroke(colour, width);
}

void DCanvas::Line(Point from, Point to, const std::string& colour, double width)
{
    cairo_move_to(mCairo.get(), from.x, from.y);
    cairo_line_to(mCairo.get(), to.x, to.y);
    Stroke(colour, width);
}

void DCanvas::Symbol(const std::string& name, Point centre, const std::string& colour, double scale)
{
    const double side = DTheme::kSymbolField * scale;
    // The symbol is drawn apart and only its opacity is used, as a mask for the named colour, so
    // its own colours don't show.
    cairo_push_group(mCairo.get());
    Svg(mTheme->FindSymbol(name), {centre.x - side / 2, centre.y - side / 2, side, side});
    cairo_pattern_t* shape = cairo_pop_group(mCairo.get());
    // Set after the pop, because popping a group brings back the source from before the push.
    UseColour(colour);
    cairo_mask(mCairo.get(), shape);
    cairo_pattern_destroy(shape);
}

void DCanvas::Svg(const std::string& document, const Rect& area)
{
    const std::unique_ptr<RsvgHandle, void (*)(void*)> svg(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), nullptr),
        g_object_unref);
    const RsvgRectangle viewport{area.x, area.y, area.width, area.height};
    if (!svg || !rsvg_handle_render_document(svg.get(), mCairo.get(), &viewport, nullptr))
        throw std::runtime_error("cannot draw " + document);
}

void DCanvas::Text(const std::string& text, Point anchor, const TextStyle& style, double angle)
{
    const DTypeface& typeface = mTheme->FindTypeface(style.font);
    const DTypeface::Run run = typeface.Shape(text, style.size, style.tracking);
    const double share = style.align == Align::Left ? 0 : style.align == Align::Centre ? 0.5 : 1;

    cairo_t* cairo = mCairo.get();
    cairo_save(cairo);
    cairo_translate(cairo, anchor.x, anchor.y);
    cairo_rotate(cairo, Radians(angle));
    // Done after the turn, so the step back for alignment runs along the turned baseline and the
    // text turns about its anchor. A centred run 31 wide starts 16 back.
    cairo_translate(cairo, -std::round(run.width * share), 0);
    cairo_set_font_face(cairo, typeface.Outlines());
    cairo_set_font_size(cairo, style.size);
    // Filled as outlines, since Cairo would snap each glyph to a whole pixel and spoil the spacing of small text.
    cairo_glyph_path(cairo, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    Fill(style.colour);
    cairo_restore(cairo);
}

double DCanvas::TextWidth(const std::string& text, const TextStyle& style) const
{
    return mTheme->FindTypeface(style.font).Shape(text, style.size, style.tracking).width;
}

double DCanvas::Baseline(double middle, const TextStyle& style)
{
    // For size 11 and a middle of 20 this is 20 + 3.9985, rounded to 24.
    return std::round(middle + style.size * kCapHeight / 2);
}

std::string DCanvas::Png() const
{
    const auto append = [](void* bytes, const unsigned char* data, unsigned size) {
        static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), size);
        return CAIRO_STATUS_SUCCESS;
    };
    std::string bytes;
    // Cairo's errors stick to the context, so a failure in an earlier drawing call shows up here.
    cairo_status_t status = cairo_status(mCairo.get());
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(mSurface.get(), append, &bytes);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot draw a picture: ") + cairo_status_to_string(status));
    return bytes;
}

std::string DCanvas::Bmp() const
{
    cairo_surface_t* surface = mSurface.get();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);

    // 24 bits a pixel, bottom row first, each row padded to four bytes.
    std::string pixels;
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        // A pixel is one 32-bit number with alpha in its top byte. The three lower bytes come out
        // as blue, green and red, and alpha is dropped.
        for (int x = 0; x < width; ++x)
            AppendLittleEndian(pixels, reinterpret_cast<const uint32_t*>(row)[x], 3);
        // The rows before this one already fill whole fours, so rounding up the total pads just
        // this row. At a width of 5, 15 bytes become 16.
        pixels.resize((pixels.size() + 3) / 4 * 4);
    }

    constexpr int kFileHeaderSize = 14, kInfoHeaderSize = 40, kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
    // Two 16-bit fields in one number: written low byte first, it gives the bytes 1, 0, 24, 0.
    constexpr int kOnePlaneOf24Bits = 1 | 24 << 16;
    std::string bytes = "BM";
    for (const int field : {kPixelOffset + static_cast<int>(pixels.size()), 0, kPixelOffset, kInfoHeaderSize, width,
                            height, kOnePlaneOf24Bits})
        AppendLittleEndian(bytes, field, 4);
    // Fills the rest of the header with zeros. 30 of its 54 bytes are written by now, and the
    // others include the compression field, where zero means none.
    bytes.resize(kPixelOffset);
    return bytes + pixels;
}

} // namespace marrowfen::skin
