/*
 * Takes the messages that reach a view and turns them into calls on its own methods and hooks.
 * Presses, moves and releases go down the tree to the frontmost child under the pointer, with the
 * position left in window coordinates, so each view subtracts its own absolute origin. Wheel turns
 * are applied to the receiving view alone. Hooks may delete the view, so code that goes on after
 * one checks a weak reference first.
 */
#include "windowing/views/DView.h"

#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"

namespace marrowfen {

namespace {

DPoint PositionOf(const DMessage& message)
{
    // A message without a position counts as lying at 0,0 of the window.
    return message.FindPoint(kKeyPosition).value_or(DPoint{});
}

} // namespace

bool IsStrictlyInside(DPoint point, const DRect& rect)
{
    // Where two views meet at x = 10, a point at exactly 10 hits neither of them.
    return point.x > rect.x && point.x < rect.Right() && point.y > rect.y && point.y < rect.Bottom();
}

void DView::Handle(const DMessagePtr& message)
{
    MainLoop::AssertMainThread("DView::Handle");
    switch (message->What()) {
    case kMsgSetTarget:
    case kMsgScrollSize:
        // Without the key the present target stays; a missing item is not taken as a request to
        // clear it.
        if (message->Has(kKeyTarget))
            SetTarget(message->GetNode(kKeyTarget));
        break;
    case kMsgValueChanged:
        if (!FollowAlias(*message))
            DNode::Handle(message);
        break;
    case kMsgEnabled:
    case kMsgDisabled:
        Invalidate();
        break;
    case kMsgViewBroadcast:
    case kMsgViewNotice:
        PassToChildren(message);
        break;
    case kMsgMouseDoubleClick:
    case kMsgMouseDown:
    case kMsgMouseMoved:
    case kMsgMouseUp:
        DispatchMouse(message);
        break;
    case kMsgMouseWheel:
        HandleMouse(message);
        break;
    case kMsgScrollPosition:
        FollowScroller(*message);
        break;
    case kMsgSpareHook:
        SpareMessageHook();
        break;
    case kMsgDrawRect:
        DrawRect(message->FindRect(kKeyDrawRect).value_or(DRect{}));
        break;
    case kMsgHideView:
        Hide();
        break;
    case kMsgShowView:
        Show();
        break;
    case kMsgParentResized:
        ApplyAnchors(message->FindRect(kKeyResizeRect).value_or(DRect{}));
        break;
    case kMsgAttachToWindow:
        // An attach message that names no window is ignored, so it cannot detach the view by
        // accident.
        if (message->Has(kKeyAttachedWindow))
            SetWindow(message->GetNode<DWindow>(kKeyAttachedWindow));
        break;
    case kMsgDetachFromWindow:
        SetWindow(nullptr);
        break;
    case kMsgParentMoved:
        OriginChanged();
        break;
    default:
        DNode::Handle(message);
    }
}

// A view that listens is left out here, because the window has handed it the message already.
void DView::DispatchMouse(const DMessagePtr& message)
{
    // Held weakly, since HandleMouse below may delete the child or this view. If this view goes,
    // its children go with it and the reference yields null, so the comparison with `this` never
    // reads a dead view.
    const DNodeRef hit = ChildViewAt(PositionOf(*message) - mAbsoluteOrigin);
    if (!IsListening() && (!hit || mInterceptsMouse))
        HandleMouse(message);
    // By now this view may be gone, and the child with it or without it.
    if (auto* child = hit.Get<DView>(); child && child->mParentView == this)
        child->Handle(message);
}

DView* DView::ChildViewAt(DPoint point) const
{
    if (!IsVisible())
        return nullptr;
    // From the end of the list, because the last child is in front. The test at the top covers the
    // ancestors, so the child's own count is enough here.
    for (auto child = mChildViews.rbegin(); child != mChildViews.rend(); ++child)
        if ((*child)->mShowCount >= 1 && IsStrictlyInside(point, (*child)->mFrame))
            return child->get();
    return nullptr;
}

bool DView::BoundsContain(DPoint point) const
{
    return IsStrictlyInside(point, mBounds);
}

void DView::HandleMouse(const DMessagePtr& message)
{
    const DPoint point = PositionOf(*message) - mAbsoluteOrigin;
    const int buttons = message->Int32Or(kKeyMouseButtonState, 0);
    // Lets the code after a hook tell whether the view outlived it.
    const DNodeRef self(this);
    switch (message->What()) {
    case kMsgMouseDoubleClick:
        MouseDoubleClick(point, buttons);
        break;
    case kMsgMouseDown:
        MouseDown(point, buttons);
        break;
    case kMsgMouseMoved:
        // Enter and exit come before the move itself, so MouseMoved finds the hover state up to
        // date.
        TrackMouse(point, buttons, message);
        if (self)
            MouseMoved(point, buttons);
        break;
    case kMsgMouseUp:
        MouseUp(point, buttons);
        // A release that ends a drag calls both hooks, MouseUp first.
        if (self && message->Has(kKeyDragging))
            Drop(message);
        break;
    // The rectangle below is the part of the content in view: the frame's size at the scroll
    // origin. The bounds would also take in content that is scrolled out of sight.
    case kMsgMouseWheel:
        // Views keep their capture while they are hidden behind another tab.
        if (IsVisible() && IsStrictlyInside(point, {mBounds.x, mBounds.y, mFrame.width, mFrame.height}))
            MouseWheel(point, buttons, message->Int32Or(kKeyWheel, 0));
        break;
    default:
        break;
    }
}

void DView::TrackMouse(DPoint point, int buttons, const DMessagePtr& message)
{
    // Turning tracking off or hiding the view makes this false, so the next move that arrives
    // brings the exit.
    const bool inside = mTracksMouseOver && IsVisible() && BoundsContain(point);
    if (inside == mMouseInside)
        return;
    const bool wasListening = IsListening();
    mMouseInside = inside;
    // While the pointer is inside, the view listens to the whole window; otherwise the move that
    // leaves it would go elsewhere and the exit be missed. This comes before the hooks, which may
    // delete the view.
    UpdateListening(wasListening);
    if (inside)
        MouseEnter(point, buttons, message);
    else
        MouseExit(point, buttons, message);
}

} // namespace marrowfen
