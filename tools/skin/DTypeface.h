#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

struct hb_font_t;

namespace marrowfen::skin {

/// A font read straight from its file, so that the machine's font settings have no say in the pictures.
class DTypeface {
public:
    /// A line of text laid out from the origin.
    struct Run {
        std::vector<cairo_glyph_t> glyphs;
        double width = 0;
    };

    explicit DTypeface(const std::string& path);

    /// `tracking` is the extra space between letters, in pixels.
    Run Shape(const std::string& text, double size, double tracking) const;
    cairo_font_face_t* Outlines() const { return mOutlines.get(); }

private:
    std::shared_ptr<hb_font_t> mShaper;
    std::shared_ptr<cairo_font_face_t> mOutlines;
};

} // namespace marrowfen::skin
