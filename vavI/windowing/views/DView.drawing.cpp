/*
 * Counts visibility, collects redraw requests and paints the view tree. Requests travel in window
 * coordinates to the window, spreading to an opaque ancestor and to the children only while the
 * view is not yet dirty. Painting comes down with a rectangle in the parent's content coordinates,
 * which each view cuts to its frame and turns into its own before it draws and hands it on. The
 * clip is kept in the drawing state, so the background helpers copy that state and change only
 * colours and line settings.
 */
#include "windowing/views/DView.h"

#include "foundation/DebugLog.h"
#include "foundation/Format.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/graphics/DBitmap.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr DColor kRed{255, 0, 0, 255};
constexpr float kDefaultLineWidth = 0.5f;
constexpr float kBoxLineWidth = 0.1f;
constexpr float kRoundedBoxLineWidth = 0.2f;
constexpr float kOutlineWidth = 1.0f;

void Fill(DGraphicsContext& context, DGraphicsState state, const DRect& area, DColor color)
{
    // The state came by value, so the view's own drawing state keeps its colours; the pushed copy
    // lasts until the end of the function.
    state.fillColor = color;
    const DScopedState pushed(context, state);
    context.FillRect(area);
}

void Outline(DGraphicsContext& context, DGraphicsState state, const DRect& area, DColor color, float lineWidth)
{
    state.strokeColor = color;
    state.lineWidth = lineWidth;
    const DScopedState pushed(context, state);
    context.StrokeRect(area);
}

} // namespace

bool DView::IsVisible() const
{
    // A view's own count is not enough: one hidden ancestor hides the whole subtree.
    return mShowCount >= 1 && (!mParentView || mParentView->IsVisible());
}

void DView::Show()
{
    MainLoop::AssertMainThread("DView::Show");
    // Only the step from 0 to 1 shows the view. A child that was hidden by itself stands at 0,
    // goes to -1 when its parent hides and back to 0 when the parent shows, and so stays hidden.
    if (++mShowCount != 1)
        return;
    Invalidate();
    BroadcastToChildren(kMsgShowView);
    Shown();
}

void DView::Hide()
{
    MainLoop::AssertMainThread("DView::Hide");
    // This has to run before the count drops, since IsVisible is false afterwards and the area
    // would not be repainted without the view.
    if (mWindow && mShowCount == 1 && IsVisible())
        mWindow->Invalidate(WindowFrame());
    if (--mShowCount != 0)
        return;
    BroadcastToChildren(kMsgHideView);
    Hidden();
}

// Drawing is clipped to the frame, so content that is scrolled out of it needs no painting.
void DView::Invalidate()
{
    RequestRedraw(WindowFrame());
}

void DView::InvalidateRect(const DRect& rect)
{
    MainLoop::AssertMainThread("DView::InvalidateRect");
    RequestRedraw(ToWindow(rect).Offset(-mBounds.Origin()));
}

void DView::RequestRedraw(const DRect& windowRect)
{
    if (!mWindow || !IsVisible())
        return;
    // The flag is set before the request spreads. The opaque ancestor invalidates its own children
    // in turn, this view among them, and the set flag is what ends that recursion. Painting clears
    // it again.
    if (!mDirty) {
        mDirty = true;
        DView* opaque = this;
        // The search may run past the root and end with null when all the ancestors are
        // transparent too; then only this view's own area is requested.
        while (opaque && opaque->mTransparent)
            opaque = opaque->mParentView;
        if (opaque && opaque != this)
            opaque->Invalidate();
        // A child's frame may reach far outside this one, where nothing of it is drawn.
        for (const auto& child : mChildViews)
            child->RequestRedraw(child->WindowFrame().Intersection(windowRect));
    }
    // A child outside the requested area arrives with an empty rectangle: it has been marked
    // dirty, but adds nothing to the window's area.
    if (!windowRect.IsEmpty())
        mWindow->Invalidate(windowRect);
}

bool DView::FindUpdateRect(const DRect& rect, DRect& update) const
{
    const DRect shared =
        DRect::FromEdges(std::max(rect.x, mFrame.x), std::max(rect.y, mFrame.y), std::min(rect.Right(), mFrame.Right()),
                         std::min(rect.Bottom(), mFrame.Bottom()));
    // From the parent's content to this view's. With a frame at 10,20 sized 100 by 50, and a
    // scroll origin of 0,30, the rectangle 0,0 sized 50 by 60 shares 10,20 sized 40 by 40, which
    // becomes 0,30 sized 40 by 40.
    update = shared.Offset(mBounds.Origin() - mFrame.Origin());
    // A negative size means that the two do not meet. A size of zero still counts as meeting, so
    // views without extent are drawn as well.
    return shared.width >= 0 && shared.height >= 0 && mContext && IsVisible();
}

const DGraphicsState& DView::ClipTo(const DRect& update)
{
    mDrawingState.clip = true;
    // The context works in window coordinates, while the update rectangle is in content
    // coordinates.
    mDrawingState.clipRect = ToWindow(update);
    return mDrawingState;
}

void DView::DrawTree(const DRect& rect)
{
    MainLoop::AssertMainThread("DView::DrawTree");
    DRect update;
    if (!FindUpdateRect(rect, update))
        return;
    mDrawingState.lineWidth = kDefaultLineWidth;
    const DScopedState pushed(*mContext, ClipTo(update));
    if (mBackground.drawn)
        DrawBackground(update);
    Draw(update);
    // Back to front, so later children cover earlier ones. The index is checked against the
    // current size on each pass, which an iterator would not survive if drawing added a view.
    for (size_t i = 0; i < mChildViews.size(); ++i)
        mChildViews[i]->DrawTree(update);
    DrawOverChildren(update);
    mDirty = false;
}

void DView::DrawRect(const DRect& rect)
{
    DRect update;
    if (!FindUpdateRect(rect, update))
        return;
    const DScopedState pushed(*mContext, ClipTo(update));
    if (mBackground.drawn)
        DrawBackground(update);
    DebugTrace("%s redrawing\n", Name());
    Draw(update);
    // The rectangle is in this view's content coordinates, the same space as the frames of its
    // children, so a child can cut it to its own frame.
    PassToChildren(MakeMessage(kMsgDrawRect, {{kKeyDrawRect, update}}));
    DrawOverChildren(update);
    mDirty = false;
}

void DView::DrawBackground(const DRect& update)
{
    if (mBackground.image) {
        DrawBackgroundImage();
        return;
    }
    // The scroll origin cancels out here: the area starts at the frame's corner however far the
    // view is scrolled, but it has the size of the content.
    const DRect area = ToWindow(mBounds);
    switch (mBackground.style) {
    case BackgroundStyle::Fill:
        // A plain fill looks the same everywhere, so the update rectangle will do; the styles with
        // edges need the whole area and rely on the clip.
        Fill(*mContext, mDrawingState, ToWindow(update), mBackground.color);
        break;
    case BackgroundStyle::Box:
        Fill(*mContext, mDrawingState, area, mBackground.color);
        Outline(*mContext, mDrawingState, area, mBackground.borderColor, kBoxLineWidth);
        break;
    case BackgroundStyle::RoundedBox:
        DrawRoundedBackground(area);
        break;
    case BackgroundStyle::Outline:
        Outline(*mContext, mDrawingState, area, kRed, kOutlineWidth);
        break;
    }
}

void DView::DrawRoundedBackground(const DRect& area)
{
    DGraphicsState state = mDrawingState;
    state.fillColor = mBackground.color;
    state.strokeColor = mBackground.borderColor;
    state.lineWidth = kRoundedBoxLineWidth;
    state.antialias = true;
    const DScopedState pushed(*mContext, state);
    mContext->BeginPath();
    mContext->AddRoundedRect(area, mBackground.cornerRadius);
    mContext->FillPath();
    // The line's path is inset by a third of its width, 0.2 / 3 or about 0.067, from the edge of
    // the fill.
    mContext->AddRoundedRect(area.Inset(state.lineWidth / 3, state.lineWidth / 3), mBackground.cornerRadius);
    mContext->StrokePath();
}

void DView::DrawBackgroundImage()
{
    const DBitmap& image = *mBackground.image;
    const DRect whole{0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())};
    const auto drawInto = [&](const DRect& area) { mContext->DrawBitmapRect(image, whole, ToWindow(area)); };
    switch (mBackground.placement) {
    case ImagePlacement::TopLeft:
        mContext->DrawBitmapAtPoint(image, WindowFrame().Origin());
        break;
    case ImagePlacement::Centred:
        // The image's size is halved in whole numbers: an image 15 wide in bounds 100 wide starts
        // at 50 - 7 = 43, not at 42.5.
        drawInto(whole.Offset({mBounds.width / 2 - static_cast<float>(image.Width() / 2),
                               mBounds.height / 2 - static_cast<float>(image.Height() / 2)}));
        break;
    case ImagePlacement::Stretched:
        drawInto(mBounds);
        break;
    case ImagePlacement::StretchedAcross:
        // This starts at content point 0,0 and so scrolls with the content, unlike Stretched,
        // which starts at the scroll origin.
        drawInto({0, 0, mBounds.width, whole.height});
        break;
    case ImagePlacement::StretchedDown:
        drawInto({0, 0, whole.width, mBounds.height});
        break;
    }
}

void DView::DrawDebugInfo()
{
    if (!mContext)
        return;
    mFont.SetSize(1.0f);
    DGraphicsState state = mDrawingState;
    state.strokeColor = state.fillColor = kRed;
    state.lineWidth = kBoxLineWidth;
    const DScopedState pushed(*mContext, state);
    const DRect area = WindowFrame();
    mContext->StrokeRect(area);

    // `across` runs from the left edge (0) to the right (1). What does not fit is left out.
    const auto write = [&](const std::string& text, float across, float top) {
        // In a frame 20 wide, a text of 9 takes 10 with its margin: it starts at 0, 5 or 10 for an
        // `across` of 0, 0.5 or 1.
        const float width = mContext->StringWidth(text, mFont) + 1;
        if (width <= area.width && top >= 0 && top + mFont.Size() <= area.height)
            mContext->DrawString(text, {area.x + (area.width - width) * across, area.y + top, width, mFont.Size()},
                                 mFont);
    };
    // Rows are one unit high, like the font. The name goes in the second row, below the position
    // and between the texts at either side.
    write(Name(), 0.5f, mFont.Size());
    write(Format("frame %.3f,%.3f", mFrame.x, mFrame.y), 0, 0);
    write(Format("frame %.3f,%.3f", mFrame.width, mFrame.height), 1, area.height - 2);
    if (mScrollsHorizontally || mScrollsVertically) {
        write(Format("bounds %.3f,%.3f", mBounds.x, mBounds.y), 0, 1);
        write(Format("bounds %.3f,%.3f", mBounds.width, mBounds.height), 1, area.height - 3);
    }
}

} // namespace marrowfen
