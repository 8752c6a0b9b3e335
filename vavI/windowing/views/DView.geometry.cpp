/*
 * Keeps a view's frame, content bounds and absolute origin in step as it is moved, resized or
 * scrolled. A resize goes to the children as a message, and they apply their anchors from the
 * margins recorded earlier; a move goes down only when the absolute origin really changed.
 * Scrolling works both ways: the view describes its scroll state to the scroller nodes as
 * fractions, and their notices are turned back into content coordinates.
 */
#include "windowing/views/DView.h"

#include "foundation/parameters/DControlScrollNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

// Content that is smaller than the frame has a negative range, and ends up against the far edge.
float LimitScroll(float wanted, float current, float range)
{
    // An axis that is not meant to move keeps its value, even one outside the range.
    if (wanted == current)
        return current;
    // Content of 300 in a frame of 100 has a range of 200: a wish for 250 gives 200, and one for
    // -5 gives 0.
    return wanted <= range ? std::max(wanted, 0.0f) : range;
}

void DescribeAxis(DControlScrollNode& scroller, float origin, float contentSize, float frameSize)
{
    const float range = contentSize - frameSize;
    // Content of 400 in a frame of 100, scrolled to 150, has a range of 300: position 0.5 and size
    // 0.25. Content that fits gives 0 and 1, which also avoids a division by zero.
    scroller.SetPosition(range > 0 ? origin / range : 0.0f);
    scroller.SetSize(range > 0 ? frameSize / contentSize : 1.0f);
}

} // namespace

DRect DView::WindowFrame() const
{
    // The absolute origin has the scroll origin taken off, so adding it here cancels it, and the
    // frame stays put while the content scrolls.
    return ToWindow({mBounds.x, mBounds.y, mFrame.width, mFrame.height});
}

DRect DView::ToWindow(const DRect& rect) const
{
    return rect.Offset(mAbsoluteOrigin);
}

void DView::SetPosition(DPoint position)
{
    mFrame.x = position.x;
    mFrame.y = position.y;
    // A detached view needs no origin yet; SetWindow computes it on attaching.
    if (mWindow)
        OriginChanged();
}

void DView::SetSize(float width, float height)
{
    mFrame.width = width;
    mFrame.height = height;
    FitContentToFrame();
    RecordMargins();
    // The new frame must be stored by now: a child that resizes itself in answer records its
    // margins against this view's frame.
    PassToChildren(MakeMessage(kMsgParentResized, {{kKeyResizeRect, mFrame}}));
    Resized();
}

void DView::SetWidth(float width)
{
    mFrame.width = width;
    FitContentToFrame();
}

void DView::SetHeight(float height)
{
    mFrame.height = height;
    FitContentToFrame();
}

void DView::FitContentToFrame()
{
    if (!mScrollsHorizontally)
        mBounds.width = mFrame.width;
    if (!mScrollsVertically)
        mBounds.height = mFrame.height;
    UpdateScrollers();
}

void DView::RecordMargins()
{
    if (mAnchors == 0 || !mParentView)
        return;
    const DRect& parent = mParentView->mFrame;
    // A child at x = 10, 50 wide, in a parent 200 wide has margins of 10 on the left and 140 on
    // the right.
    mMargins = {mFrame.x, parent.width - mFrame.Right(), mFrame.y, parent.height - mFrame.Bottom()};
}

void DView::ApplyAnchors(const DRect& parentFrame)
{
    DRect frame = mFrame;
    // When that parent grows to 300, a child held on both sides becomes 300 - 150 = 150 wide; held
    // on the right alone, it keeps its width of 50 and moves to 110. With neither case, the left
    // edge stays where it is.
    if ((mAnchors & kAnchorRight) && (mAnchors & kAnchorLeft))
        frame.width = parentFrame.width - (mMargins.left + mMargins.right);
    else if (mAnchors & kAnchorRight)
        frame.x = parentFrame.width - frame.width - mMargins.right;

    if ((mAnchors & kAnchorBottom) && (mAnchors & kAnchorTop))
        frame.height = parentFrame.height - (mMargins.top + mMargins.bottom);
    else if (mAnchors & kAnchorBottom)
        frame.y = parentFrame.height - frame.height - mMargins.bottom;

    // The position goes first, because SetSize records the margins anew and has to see the final
    // place.
    if (frame.Origin() != mFrame.Origin())
        SetPosition(frame.Origin());
    if (frame.width != mFrame.width || frame.height != mFrame.height)
        SetSize(frame.width, frame.height);
}

void DView::UpdateAbsoluteOrigin()
{
    const DPoint parentOrigin = mParentView ? mParentView->mAbsoluteOrigin : DPoint{};
    // A view at 10,20 in an unscrolled root at 0,0, itself scrolled down by 30, has its origin at
    // 10,-10: its content point 0,30 then shows at 10,20.
    mAbsoluteOrigin = parentOrigin + mFrame.Origin() - mBounds.Origin();
    Moved();
}

void DView::OriginChanged()
{
    const DPoint before = mAbsoluteOrigin;
    UpdateAbsoluteOrigin();
    // The views inside have kept up with this one, so they move only if it did.
    if (mAbsoluteOrigin != before)
        BroadcastToChildren(kMsgParentMoved);
}

void DView::SetBounds(const DRect& bounds)
{
    mBounds = bounds;
    UpdateScrollers();
    if (mParentView && mWindow)
        OriginChanged();
    Invalidate();
}

void DView::ScrollTo(float x, float y)
{
    const DPoint origin{LimitScroll(x, mBounds.x, mBounds.width - mFrame.width),
                        LimitScroll(y, mBounds.y, mBounds.height - mFrame.height)};
    // Stopping here when nothing moved spares the subtree a round of messages and the window a
    // repaint.
    if (origin == mBounds.Origin())
        return;
    mBounds.x = origin.x;
    mBounds.y = origin.y;
    if (mParentView && mWindow)
        OriginChanged();
    Invalidate();
}

void DView::SetScrollPosition(float x, float y)
{
    ScrollTo(x, y);
    UpdateScrollers();
}

void DView::SetScrollable(bool horizontal, bool vertical)
{
    SetAxisScrollable(mScrollsHorizontally, horizontal, *mHorizontalScroller);
    SetAxisScrollable(mScrollsVertically, vertical, *mVerticalScroller);
    if (horizontal || vertical)
        UpdateScrollers();
}

void DView::SetAxisScrollable(bool& flag, bool scrollable, DControlScrollNode& scroller)
{
    // Without this test, a second call with the same value would add the scroller node and its
    // observer again.
    if (flag == scrollable)
        return;
    flag = scrollable;
    if (scrollable) {
        AddChild(scroller);
        // Observing the scroller is what brings its changes back to this view, where
        // FollowScroller applies them.
        scroller.AddObserver(this);
    } else {
        RemoveChild(&scroller);
    }
}

void DView::UpdateScrollers()
{
    // An axis that does not scroll has no scroller in the tree, and its node is left untouched.
    if (mScrollsHorizontally)
        DescribeAxis(*mHorizontalScroller, mBounds.x, mBounds.width, mFrame.width);
    if (mScrollsVertically)
        DescribeAxis(*mVerticalScroller, mBounds.y, mBounds.height, mFrame.height);
}

// The notice may be the echo of a scroll that another has overtaken, so the scroller is asked where it stands now.
void DView::FollowScroller(const DMessage& notice)
{
    // The path tells which axis moved. The arithmetic undoes DescribeAxis: position 0.5 over a
    // range of 300 scrolls to 150. The other axis gets its present value, which LimitScroll leaves
    // alone.
    if (notice.FindFloat(mHorizontalScroller->Path() + kSuffixPosition))
        ScrollTo((mBounds.width - mFrame.width) * mHorizontalScroller->GetPosition(), mBounds.y);
    else if (notice.FindFloat(mVerticalScroller->Path() + kSuffixPosition))
        ScrollTo(mBounds.x, (mBounds.height - mFrame.height) * mVerticalScroller->GetPosition());
}

} // namespace marrowfen
