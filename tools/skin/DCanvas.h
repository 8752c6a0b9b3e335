#pragma once

#include "DTheme.h"

namespace marrowfen::skin {

enum class Align { Left, Centre, Right };

struct TextStyle {
    std::string colour;
    double size = 10;
    std::string font = "medium";
    Align align = Align::Left;
    double tracking = 0;
};

/// Which corners of a box are rounded.
enum class Corners { All, Top, Bottom, Left, Right };

/// A picture being drawn, transparent at first. Colours, fonts and symbols are named as in the theme; angles are
/// degrees clockwise from twelve o'clock.
class DCanvas {
public:
    DCanvas(const DTheme& theme, double width, double height);

    Rect Bounds() const;
    const DTheme& Theme() const { return *mTheme; }
    /// A new canvas that starts as a copy of a part of this one.
    DCanvas Crop(const Rect& area) const;

    void Box(const Rect& box, const std::string& colour, double radius = 0, Corners corners = Corners::All);
    /// A line just inside the box.
    void Outline(const Rect& box, const std::string& colour, double radius, double width);
    /// Fills everything but the box.
    void Surround(const Rect& box, const std::string& colour, double radius);
    void Disc(Point centre, double radius, const std::string& colour);
    void Ring(Point centre, double radius, const std::string& colour, double width);
    void Arc(Point centre, double radius, double from, double to, const std::string& colour, double width);
    void Line(Point from, Point to, const std::string& colour, double width);
    void Symbol(const std::string& name, Point centre, const std::string& colour, double scale = 1);
    void Svg(const std::string& document, const Rect& area);

    /// `anchor` lies on the baseline.
    void Text(const std::string& text, Point anchor, const TextStyle& style, double angle = 0);
    double TextWidth(const std::string& text, const TextStyle& style) const;
    /// The whole-pixel baseline that centres capitals on `middle`.
    static double Baseline(double middle, const TextStyle& style);

    std::string Png() const;
    std::string Bmp() const;

private:
    void UseColour(const std::string& name);
    void TraceBox(const Rect& box, double radius, Corners corners);
    void Fill(const std::string& colour);
    void Stroke(const std::string& colour, double width);

    const DTheme* mTheme;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> mSurface;
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> mCairo;
};

Point OnCircle(Point centre, double radius, double angle);

} // namespace marrowfen::skin
