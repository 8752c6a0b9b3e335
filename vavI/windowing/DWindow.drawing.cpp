/*
 * Paints the window and keeps track of which parts need painting again. Views work in logical
 * units; rectangles are converted to device pixels on the way to the platform window and back
 * again when it asks for a paint. The tooltip and the drag image are drawn over the view tree, so
 * whatever moves, resizes or hides them must invalidate the area they covered before as well as
 * the new one.
 */
#include "windowing/DWindow.h"

#include "foundation/ScopeGuard.h"
#include "windowing/graphics/DBitmap.h"
#include "windowing/graphics/DGraphicsContext.h"
#include "windowing/platform/DPlatformWindow.h"

namespace marrowfen {

namespace {

constexpr float kTooltipHeight = 1.8f;
constexpr float kTooltipWidthPerTextWidth = 1.25f;
/// Covers the pixels that a drag image gains by being rounded.
constexpr float kDragMargin = 2.0f;

// Later children lie in front, hence the reverse order. The edges do not count: a point exactly on
// a frame's border misses that child.
DView* FrontmostChildAt(const DView& parent, DPoint point)
{
    const auto& children = parent.ChildViews();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const DRect& frame = (*child)->Frame();
        if ((*child)->IsVisible() && point.x > frame.x && point.x < frame.Right() && point.y > frame.y &&
            point.y < frame.Bottom())
            return child->get();
    }
    return nullptr;
}

} // namespace

// The visibility test also establishes that there is a platform window.
void DWindow::Invalidate(const DRect& rect)
{
    if (IsVisible())
        mPlatformWindow->Invalidate(mContext->ToDeviceRect(rect));
}

void DWindow::InvalidateAll()
{
    Invalidate(GetBounds());
}

void DWindow::Paint(DPlatformContext& surface, const DRect& deviceClip)
{
    mContext->AttachContext(&surface);
    // The surface belongs to this paint call, so the context lets go of it on every way out,
    // exceptions included.
    const ScopeGuard detach([this] { mContext->AttachContext(nullptr); });
    DrawViews(mContext->FromDeviceRect(deviceClip));
    if (mTooltipShown)
        DrawTooltip();
    if (mDrag.active && !mDrag.imageHidden && mDrag.bitmap)
        DrawDragImage();
}

void DWindow::DrawViews(const DRect& rect)
{
    mRootView->DrawTree(rect);
}

void DWindow::DrawDragImage()
{
    const DRect whole{0, 0, static_cast<float>(mDrag.bitmap->Width()), static_cast<float>(mDrag.bitmap->Height())};
    mContext->DrawBitmapPart(*mDrag.bitmap, whole, mDrag.rect, mDrag.opacity);
}

void DWindow::BeginDrag(DPoint point, std::shared_ptr<DBitmap> bitmap, float opacity, DPoint grabOffset,
                        DMessagePtr payload)
{
    if (mDrag.active)
        return;
    // The image is placed so that the grabbed spot stays under the pointer: point (100, 50) with
    // offset (10, 5) puts its corner at (90, 45).
    const DPoint origin = point - grabOffset;
    const float width = bitmap ? mContext->FromDeviceX(static_cast<float>(bitmap->Width())) : 0;
    const float height = bitmap ? mContext->FromDeviceX(static_cast<float>(bitmap->Height())) : 0;
    mDrag = {.active = true,
             .imageHidden = mDrag.imageHidden,
             .grabOffset = grabOffset,
             .rect = {origin.x, origin.y, width, height},
             .opacity = opacity,
             .bitmap = std::move(bitmap),
             .payload = std::move(payload)};
}

// Invalidates the old place before the rectangle is moved and the new one afterwards. Views under
// two opposite corners of the old place are redrawn whole.
void DWindow::MoveDragImage(DPoint point, DPoint grabOffset, DRect& dragRect)
{
    InvalidateViewsAt(dragRect.Origin());
    InvalidateViewsAt({dragRect.Right(), dragRect.Bottom()});
    Invalidate(dragRect.Inset(-kDragMargin, -kDragMargin));
    // Moves by the difference between the wanted and the present origin, which leaves the size
    // alone: from (80, 45) to (90, 45) is an offset of (10, 0).
    dragRect = dragRect.Offset(point - grabOffset - dragRect.Origin());
    Invalidate(dragRect);
}

// Goes down through the frontmost views under the point, turning the point into each view's own
// coordinates. A direct child of the root is skipped when a view inside it is hit, so a large
// panel is not redrawn for a small control.
void DWindow::InvalidateViewsAt(DPoint point)
{
    for (DView* view = FrontmostChildAt(*mRootView, point); view;) {
        point = point - view->Frame().Origin();
        DView* inner = FrontmostChildAt(*view, point);
        if (!inner || view->ParentView() != mRootView.get())
            view->Invalidate();
        view = inner;
    }
}

// The payload is left in place, because AddDragItems still merges it into the release message
// after this.
void DWindow::EndDrag(DPoint point)
{
    MoveDragImage(point, mDrag.grabOffset, mDrag.rect);
    mDrag.active = false;
    mDrag.imageHidden = false;
    mDrag.bitmap.reset();
}

// Resets the whole drag state, payload included. The rectangle must be invalidated first, as it is
// lost with the rest.
void DWindow::CancelDrag()
{
    Invalidate(mDrag.rect.Inset(-kDragMargin, -kDragMargin));
    mDrag = {};
}

void DWindow::SetDragImageHidden(bool hidden)
{
    mDrag.imageHidden = hidden;
    Invalidate(mDrag.rect.Inset(-kDragMargin, -kDragMargin));
}

// Invalidated before and after, since the old text and the new one may differ in width.
void DWindow::SetTooltipText(const std::string& text)
{
    if (text == mTooltipText)
        return;
    InvalidateTooltip();
    mTooltipText = text;
    FitTooltipToText();
    InvalidateTooltip();
}

void DWindow::ShowTooltip(bool show, DPoint point)
{
    InvalidateTooltip();
    mTooltipShown = show;
    // Show and Hide are called only on a change, so that the view's show count does not build up
    // with repeated calls.
    if (show != (mTooltipView->ShowCount() > 0))
        show ? mTooltipView->Show() : mTooltipView->Hide();
    if (show)
        mTooltipView->SetPosition(point);
    // Hiding empties the frame, and the text may well be the same at the next showing.
    FitTooltipToText();
    InvalidateTooltip();
}

void DWindow::FitTooltipToText()
{
    // The factor leaves room at the sides: a text 10 wide gets a frame of 12.5.
    const float width = kTooltipWidthPerTextWidth * mContext->StringWidth(mTooltipText, mTooltipView->Font());
    mTooltipView->SetSize(mTooltipShown ? width : 0, mTooltipShown ? kTooltipHeight : 0);
}

void DWindow::InvalidateTooltip()
{
    // Its border reaches a little beyond the frame.
    const float pixel = mContext->FromDeviceX(1);
    if (mTooltipShown)
        Invalidate(mTooltipView->WindowFrame().Inset(-pixel, -pixel));
}

void DWindow::DrawTooltip()
{
    mTooltipView->DrawBackground(mTooltipView->Bounds());
    DGraphicsState state = mTooltipView->DrawingState();
    // Without clipping, the text is not cut off at the view's frame.
    state.clip = false;
    state.fillColor = {0, 0, 0, 255};
    const DScopedState pushed(*mContext, state);
    mContext->DrawStringCentered(mTooltipText, mTooltipView->WindowFrame(), mTooltipView->Font(), true);
}

} // namespace marrowfen
