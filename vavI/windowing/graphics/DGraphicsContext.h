#pragma once

#include "foundation/Geometry.h"
#include "windowing/graphics/DGraphicsState.h"

#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DBitmap;
class DFont;
class DPlatformContext;

/// Modes of `DrawString`. The baseline lies on the bottom edge of the box unless the mode is `kTextFromTop`.
constexpr int kTextPlain = 0;
/// Also the flag that upper-cases in `DrawStringCentered` and `StringWidth`.
constexpr int kTextUpperCase = 1;
constexpr int kTextFromTop = 2;

/// The surface that everything is drawn on. Callers work in logical units, from the top left; the scale turns them
/// into device pixels. A detached context draws nothing, but still measures text. One thread at a time.
class DGraphicsContext {
public:
    DGraphicsContext() = default;
    DGraphicsContext(const DGraphicsContext&) = delete;
    DGraphicsContext& operator=(const DGraphicsContext&) = delete;
    virtual ~DGraphicsContext() = default;

    /// Borrows a surface until the next call; null detaches.
    virtual void AttachContext(DPlatformContext* context);

    void SetScale(DPoint scale) { mScale = scale; }
    DPoint GetScale() const { return mScale; }
    float ToDeviceX(float length) const { return length * mScale.x; }
    float FromDeviceX(float length) const { return length / mScale.x; }
    DPoint ToDevicePoint(DPoint point) const;
    DPoint FromDevicePoint(DPoint point) const;
    DRect ToDeviceRect(const DRect& rect) const;
    DRect FromDeviceRect(const DRect& rect) const;

    void PushState(const DGraphicsState& state);
    /// Does nothing when the stack is empty.
    void PopState();
    DGraphicsState CurrentState() const;

    void BeginPath();
    /// A segment that starts where the last one ended is joined to it.
    void AddLine(DPoint from, DPoint to);
    void AddRoundedRect(const DRect& rect, float radius);
    /// Throws on a detached context.
    void ClosePath();
    /// These three leave the path empty.
    void StrokePath();
    void FillPath();
    void FillAndStrokePath();

    void FillRect(const DRect& rect);
    void StrokeRect(const DRect& rect);
    /// Both ends are moved up and left by half the line width.
    void DrawLine(DPoint from, DPoint to);
    /// Darkens by half where the mask is white, and everywhere without a mask.
    void ShadeWithMask(const DBitmap* mask, const DRect& rect);

    /// `source` is in bitmap pixels, from the top left. Bitmaps land on whole pixels. The opacity has no effect.
    void DrawBitmapPart(const DBitmap& bitmap, const DRect& source, const DRect& destination, float opacity = 1.0f);
    void DrawBitmapRect(const DBitmap& bitmap, const DRect& source, const DRect& destination);
    void DrawSharedBitmapRect(const std::shared_ptr<DBitmap>& bitmap, const DRect& source, const DRect& destination);
    /// The whole bitmap, one device pixel for each of its own.
    void DrawBitmapAt(const DBitmap& bitmap, float x, float y, float opacity = 1.0f);
    void DrawBitmapAtPoint(const DBitmap& bitmap, DPoint point, float opacity = 1.0f);

    /// One line of text in the fill colour.
    void DrawString(const std::string& text, const DRect& box, const DFont& font, int mode = kTextPlain);
    /// A text wider than the box starts at its left edge.
    void DrawStringCentered(const std::string& text, const DRect& box, const DFont& font, bool centerVertically,
                            int flags = kTextPlain);
    float StringWidth(const std::string& text, const DFont& font, int flags = kTextPlain) const;
    float StringHeight(const std::string& text, const DFont& font) const;

private:
    const DGraphicsState& State() const;
    void ApplyState();

    DPlatformContext* mContext = nullptr;
    std::vector<DGraphicsState> mStates;
    DPoint mScale{1, 1};
    DPoint mLastPathPoint{-1, -1};
};

/// Keeps a state pushed for the length of a scope.
class DScopedState {
public:
    DScopedState(DGraphicsContext& context, const DGraphicsState& state) : mContext(context)
    {
        mContext.PushState(state);
    }
    DScopedState(const DScopedState&) = delete;
    DScopedState& operator=(const DScopedState&) = delete;
    ~DScopedState() { mContext.PopState(); }

private:
    DGraphicsContext& mContext;
};

} // namespace marrowfen
