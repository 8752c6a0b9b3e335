/*
 * Opens one font file twice: HarfBuzz uses it to choose and place glyphs, and cairo to draw their
 * outlines. The glyph numbers from Shape suit the face from Outlines only because both read face 0
 * of the same file.
 */
#include "DTypeface.h"

#include <cairo-ft.h>
#include <hb.h>

#include <stdexcept>

namespace marrowfen::skin {

DTypeface::DTypeface(const std::string& path)
{
    hb_blob_t* file = hb_blob_create_from_file_or_fail(path.c_str());
    if (!file)
        throw std::runtime_error("cannot read the font " + path);
    hb_face_t* face = hb_face_create(file, 0);
    mShaper.reset(hb_font_create(face), hb_font_destroy);
    // The font keeps its own reference to the face, and the face to the file, so both can be let
    // go here.
    hb_face_destroy(face);
    hb_blob_destroy(file);

    // Cairo takes a pattern that names a file as it is, without looking for a match.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FILE, FcTypeString, path.c_str(), FC_INDEX, FcTypeInteger, 0,
                                        FC_HINTING, FcTypeBool, FcFalse, nullptr);
    mOutlines.reset(cairo_ft_font_face_create_for_pattern(pattern), cairo_font_face_destroy);
    FcPatternDestroy(pattern);
}

DTypeface::Run DTypeface::Shape(const std::string& text, double size, double tracking) const
{
    const std::shared_ptr<hb_buffer_t> buffer(hb_buffer_create(), hb_buffer_destroy);
    hb_buffer_add_utf8(buffer.get(), text.c_str(), -1, 0, -1);
    hb_buffer_set_language(buffer.get(), hb_language_from_string("en", -1));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(mShaper.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    // HarfBuzz measures in font units here, as no other scale was set. At size 12 with 1000 units
    // to the em, an advance of 500 is 6 pixels.
    const double scale = size / hb_face_get_upem(hb_font_get_face(mShaper.get()));

    Run run;
    for (unsigned i = 0; i < count; ++i) {
        // Tracking goes in front of each glyph but the first, so the width has none at its end:
        // three advances of 6 with a tracking of 1 make 20.
        const double x = run.width + (i > 0 ? tracking : 0);
        // After shaping, codepoint holds a glyph number and no longer a character. HarfBuzz's y
        // points up and cairo's down, hence the minus.
        run.glyphs.push_back({glyphs[i].codepoint, x + positions[i].x_offset * scale, -positions[i].y_offset * scale});
        run.width = x + positions[i].x_advance * scale;
    }
    return run;
}

} // namespace marrowfen::skin
