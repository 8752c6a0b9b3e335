/*
 * Plain points and rectangles for the drawing code, with y growing downwards.
 */
#pragma once

namespace marrowfen::skin {

struct Point {
    double x = 0, y = 0;
};

/// A rectangle in pixels.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    Point Centre() const { return {x + width / 2, y + height / 2}; }
    // Nothing is clamped: a width of 4 inset by 3 becomes -2.
    Rect Inset(double by) const { return {x + by, y + by, width - 2 * by, height - 2 * by}; }
};

} // namespace marrowfen::skin
