/*
 * Converts between logical units and device pixels, finds the state in force, and leads the
 * various bitmap calls to DrawBitmapPart, where the drawing happens. None of it touches the
 * surface itself. Converting from device units divides by the scale, so neither part of it may be
 * 0.
 */
#include "windowing/graphics/DGraphicsContext.h"

#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

DPoint DGraphicsContext::ToDevicePoint(DPoint point) const
{
    return {point.x * mScale.x, point.y * mScale.y};
}

DPoint DGraphicsContext::FromDevicePoint(DPoint point) const
{
    return {point.x / mScale.x, point.y / mScale.y};
}

DRect DGraphicsContext::ToDeviceRect(const DRect& rect) const
{
    return {rect.x * mScale.x, rect.y * mScale.y, rect.width * mScale.x, rect.height * mScale.y};
}

DRect DGraphicsContext::FromDeviceRect(const DRect& rect) const
{
    return {rect.x / mScale.x, rect.y / mScale.y, rect.width / mScale.x, rect.height / mScale.y};
}

// The reference points into the stack, so a push or pop can invalidate it; CurrentState hands out
// a copy instead.
const DGraphicsState& DGraphicsContext::State() const
{
    static constexpr DGraphicsState kDefaultState;
    return mStates.empty() ? kDefaultState : mStates.back();
}

DGraphicsState DGraphicsContext::CurrentState() const
{
    return State();
}

void DGraphicsContext::DrawBitmapRect(const DBitmap& bitmap, const DRect& source, const DRect& destination)
{
    DrawBitmapPart(bitmap, source, destination);
}

void DGraphicsContext::DrawSharedBitmapRect(const std::shared_ptr<DBitmap>& bitmap, const DRect& source,
                                            const DRect& destination)
{
    if (bitmap)
        DrawBitmapPart(*bitmap, source, destination);
}

void DGraphicsContext::DrawBitmapAt(const DBitmap& bitmap, float x, float y, float opacity)
{
    const auto width = static_cast<float>(bitmap.Width());
    const auto height = static_cast<float>(bitmap.Height());
    // DrawBitmapPart multiplies by the scale again. At scale 2 a bitmap 100 pixels wide is passed
    // as 50 units and covers 100 device pixels.
    DrawBitmapPart(bitmap, {0, 0, width, height}, {x, y, width / mScale.x, height / mScale.y}, opacity);
}

void DGraphicsContext::DrawBitmapAtPoint(const DBitmap& bitmap, DPoint point, float opacity)
{
    DrawBitmapAt(bitmap, point.x, point.y, opacity);
}

} // namespace marrowfen
