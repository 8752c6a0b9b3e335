/*
 * Draws a translucent bar over a fixed picture from four values that the node reports. A notice
 * stores them and starts the timer, a tick invalidates, Draw clears the flag, and the next tick
 * without news stops the timer.
 */
#include "controls/DSweepMeter.h"

#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr DColor kBarColor{46, 179, 127};
constexpr float kAlphaWithoutDepth = 75.0f;
constexpr float kAlphaPerDepth = 150.0f;

// As a part of the height.
constexpr float kMargin = 0.2f;

} // namespace

DRect DSweepMeter::Bar() const
{
    const DRect slot = Bounds().Inset(kMargin * Bounds().height, kMargin * Bounds().height);
    // With a slot 100 wide, a range of 0.5, left 1 and right 0.5, the reach is 25: the bar starts
    // 25 left of the middle and is 37.5 wide.
    const float reach = slot.width / 2 * mRange;
    return {slot.Center().x - reach * mLeftValue, slot.y, reach * (mLeftValue + mRightValue), slot.height};
}

DColor DSweepMeter::BarColor() const
{
    // Depth 0 gives 75 and depth 1 gives 225. From 1.2 on the clamp holds 255, as a larger float
    // would not fit the cast.
    const float alpha = kAlphaPerDepth * mDepth + kAlphaWithoutDepth;
    return kBarColor.WithAlpha(static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f)));
}

void DSweepMeter::TargetValueChanged(const DMessagePtr& notice)
{
    if (!Target()) {
        mRange = mDepth = mLeftValue = mRightValue = 0.0f;
        return;
    }
    // Unlike ||, |= still reads the later keys once the flag is set.
    mNeedsRedraw |= notice->GetFloat(BoundPath() + ".range", mRange);
    mNeedsRedraw |= notice->GetFloat(BoundPath() + ".depth", mDepth);
    mNeedsRedraw |= notice->GetFloat(BoundPath() + ".leftValue", mLeftValue);
    mNeedsRedraw |= notice->GetFloat(BoundPath() + ".rightValue", mRightValue);
    if (mNeedsRedraw)
        SetTimer(true);
}

void DSweepMeter::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    LoadFrame(ImageKind::Visual, 0, mVisual);
    SetTimer(true);
}

void DSweepMeter::Draw(const DRect&)
{
    DrawFrame(mVisual);
    DGraphicsState state = DrawingState();
    state.fillColor = BarColor();
    state.antialias = true;
    const DScopedState pushed(*GraphicsContext(), state);
    GraphicsContext()->FillRect(ToWindow(Bar()));
    mNeedsRedraw = false;
}

// Its redrawing keeps to the window's ticks, which it needs only while a new value waits to be drawn.
void DSweepMeter::Timer()
{
    if (mNeedsRedraw)
        Invalidate();
    else
        SetTimer(false);
}

} // namespace marrowfen
