#pragma once

#include <cstdint>

namespace marrowfen {

/// A colour that is not premultiplied; opaque unless said otherwise.
struct DColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr DColor WithAlpha(uint8_t newAlpha) const { return {red, green, blue, newAlpha}; }
    constexpr bool operator==(const DColor&) const = default;
};

struct DPoint {
    float x = 0;
    float y = 0;

    constexpr DPoint operator+(DPoint other) const { return {x + other.x, y + other.y}; }
    constexpr DPoint operator-(DPoint other) const { return {x - other.x, y - other.y}; }
    constexpr DPoint operator-() const { return {-x, -y}; }
    constexpr bool operator==(const DPoint&) const = default;
};

/// A rectangle whose top-left corner is (x, y).
struct DRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr float Right() const { return x + width; }
    constexpr float Bottom() const { return y + height; }
    constexpr DPoint Origin() const { return {x, y}; }
    constexpr DPoint Center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }

    /// The right and bottom edges belong to the neighbour.
    constexpr bool Contains(DPoint point) const
    {
        return point.x >= x && point.x < Right() && point.y >= y && point.y < Bottom();
    }

    constexpr DRect Offset(DPoint by) const { return {x + by.x, y + by.y, width, height}; }
    constexpr DRect Inset(float dx, float dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    /// All zero when the two do not overlap.
    constexpr DRect Intersection(const DRect& other) const
    {
        const DRect shared =
            FromEdges(Max(x, other.x), Max(y, other.y), Min(Right(), other.Right()), Min(Bottom(), other.Bottom()));
        return shared.IsEmpty() ? DRect{} : shared;
    }

    /// The smallest rectangle that holds both; an empty one adds nothing.
    constexpr DRect Union(const DRect& other) const
    {
        if (IsEmpty() || other.IsEmpty())
            return IsEmpty() ? other : *this;
        return FromEdges(Min(x, other.x), Min(y, other.y), Max(Right(), other.Right()), Max(Bottom(), other.Bottom()));
    }

    static constexpr DRect FromEdges(float left, float top, float right, float bottom)
    {
        return {left, top, right - left, bottom - top};
    }

    constexpr bool operator==(const DRect&) const = default;

private:
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
};

} // namespace marrowfen
