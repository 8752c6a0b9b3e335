#pragma once

#include "foundation/DNode.h"
#include "foundation/Geometry.h"
#include "windowing/WindowingMessages.h"
#include "windowing/graphics/DFont.h"
#include "windowing/graphics/DGraphicsState.h"

#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DBitmap;
class DControlScrollNode;
class DGraphicsContext;
class DWindow;

/// The edges of its parent to which a view keeps its distance when the parent is resized.
enum Anchor : int {
    kAnchorLeft = 1,
    kAnchorRight = 2,
    kAnchorTop = 4,
    kAnchorBottom = 8,
    kAnchorAll = kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom,
};

enum class BackgroundStyle { Fill, Box, RoundedBox, Outline };
enum class ImagePlacement { TopLeft, Centred, Stretched, StretchedAcross, StretchedDown };
enum class CaretMove { Left = 1, Right, Up, Down, DeleteForward };

/// How the mouse hits things: an edge is outside.
bool IsStrictlyInside(DPoint point, const DRect& rect);

/// What a view draws under its content. An image replaces the style.
struct DViewBackground {
    bool drawn = false;
    BackgroundStyle style = BackgroundStyle::Fill;
    DColor color{255, 255, 255, 255};
    DColor borderColor{255, 0, 0, 255};
    float cornerRadius = 1.0f;
    DBitmap* image = nullptr;
    ImagePlacement placement = ImagePlacement::TopLeft;
};

/// The base of everything on screen: a node with a frame, child views, a scrollable content area and a target node
/// that it shows. Main thread only: a view outside a running window, and every node below it, takes its messages on the
/// application's loop.
///
/// The frame is in the parent's content coordinates. The bounds are the scroll origin and the content size. A content
/// point p lies at p + AbsoluteOrigin() in the window, and drawing is done in window coordinates.
///
/// A view owns its child views. Deleting a view is safe at any time but inside its own operations: it leaves its
/// window, its targets and its observers by itself. Hold a DNodeRef across anything that runs the event loop.
class DView : public DNode {
public:
    DView(std::string_view name, const DRect& frame);
    ~DView() override;
    DView(const DView&) = delete;
    DView& operator=(const DView&) = delete;

    // The tree

    /// Puts the child in front of the others, and attaches it if this view is in a window.
    template <class View>
    View* AddView(std::unique_ptr<View> child)
    {
        View* added = child.release();
        Adopt(added);
        return added;
    }

    /// Takes the child out of the tree and the window, and hands it back. Null if it is not a child.
    std::unique_ptr<DView> RemoveView(DView* child);

    /// From back to front.
    const std::vector<std::unique_ptr<DView>>& ChildViews() const { return mChildViews; }
    DView* ParentView() const { return mParentView; }

    /// Attaches the subtree to a window, or with null detaches it.
    void SetWindow(DWindow* window);
    DWindow* Window() const { return mWindow; }

    /// Reaches the whole subtree.
    void SetGraphicsContext(const std::shared_ptr<DGraphicsContext>& context);
    const std::shared_ptr<DGraphicsContext>& GraphicsContext() const { return mContext; }

    /// Has every child node handle a message without items, at once.
    void BroadcastToChildren(int code);

    // The target

    /// Observes the node. Given an alias, the view follows whichever node the alias stands for.
    void SetTarget(DNode* node);

    /// Null when there is none, or it has been destroyed or is not a T.
    template <class T = DNode>
    T* Target() const
    {
        return mTarget.Get<T>();
    }

    /// The target's path when it was bound: the key of its value in messages.
    const std::string& BoundPath() const { return mBoundPath; }

    void TargetRemoved(DNode* node) override;

    // Geometry and scrolling. Moving and resizing ask for no redraw.

    const DRect& Frame() const { return mFrame; }
    const DRect& Bounds() const { return mBounds; }
    const DPoint& AbsoluteOrigin() const { return mAbsoluteOrigin; }

    /// The frame in window coordinates.
    DRect WindowFrame() const;

    /// A rectangle of the content in window coordinates.
    DRect ToWindow(const DRect& rect) const;

    /// Whether a content point lies strictly inside the bounds.
    bool BoundsContain(DPoint point) const;

    void SetPosition(DPoint position);
    void SetSize(float width, float height);

    /// Unlike SetSize, these two tell neither the children nor Resized.
    void SetWidth(float width);
    void SetHeight(float height);

    /// The distances are those that the view has when it is attached or resized.
    void SetAnchors(int anchors) { mAnchors = anchors; }
    void SetBounds(const DRect& bounds);

    /// Leaves the scroller nodes alone, so that they can drive it.
    void ScrollTo(float x, float y);
    void SetScrollPosition(float x, float y);
    void SetScrollable(bool horizontal, bool vertical);
    DControlScrollNode* VerticalScroller() const { return mVerticalScroller.get(); }

    // Visibility and drawing

    /// Show and Hide count, and pass on to the children.
    void Show();
    void Hide();
    int ShowCount() const { return mShowCount; }
    bool IsVisible() const;

    void Invalidate();

    /// The rectangle is moved by the absolute origin less the scroll origin.
    void InvalidateRect(const DRect& rect);
    bool IsDirty() const { return mDirty; }

    /// Draws every visible view of the subtree that meets the rectangle, which is in the parent's content coordinates.
    /// The window keeps no pixels between paints, so it makes no difference which of them asked to be redrawn.
    void DrawTree(const DRect& rect);

    /// The same redraw, passed down by messages.
    void DrawRect(const DRect& rect);

    /// A transparent view is redrawn through its nearest opaque ancestor.
    void SetTransparent(bool transparent) { mTransparent = transparent; }
    DViewBackground& Background() { return mBackground; }
    DFont& Font() { return mFont; }
    const DFont& Font() const { return mFont; }
    const DGraphicsState& DrawingState() const { return mDrawingState; }

    // Services of the window. They do nothing for a detached view, and detaching ends them all.

    void SetTimer(bool on);
    void SetKeyFocus(bool on);

    /// Only views that capture the mouse get wheel turns.
    void SetMouseCapture(bool on);

    /// A listener gets every press, move and release in the window, wherever the pointer is.
    void SetMouseListener(bool on);
    bool IsMouseListener() const { return mMouseListener; }
    void SetCursor(CursorType cursor);

    /// Asks for MouseEnter and MouseExit.
    void SetTrackMouseOver(bool on) { mTracksMouseOver = on; }

    /// Asks for the mouse messages that go to a child, before the child gets them.
    void SetInterceptsMouse(bool on) { mInterceptsMouse = on; }

    void Handle(const DMessagePtr& message) override;

    /// Applies a mouse message to this view alone.
    void HandleMouse(const DMessagePtr& message);

    // Hooks. Points and update rectangles are in content coordinates; buttons are the bits of the button state.

    /// The control's own action: a command button sends its command, a label starts or ends editing.
    virtual void Activate(bool /*on*/) {}

    /// Runs after the children were attached.
    virtual void AttachedToWindow() {}

    /// Runs while Window() is still set, before the children are detached.
    virtual void DetachedFromWindow() {}
    virtual void SpareHook() {}
    virtual void Shown() {}
    virtual void Hidden() {}
    virtual void Draw(const DRect& /*update*/) {}
    virtual void DrawOverChildren(const DRect& /*update*/) {}
    virtual void MouseDoubleClick(DPoint /*point*/, int /*buttons*/) {}
    virtual void MouseDown(DPoint /*point*/, int /*buttons*/) {}
    virtual void MouseUp(DPoint /*point*/, int /*buttons*/) {}
    virtual void MouseMoved(DPoint /*point*/, int /*buttons*/) {}
    virtual void MouseWheel(DPoint /*point*/, int /*buttons*/, int /*delta*/) {}
    virtual void MouseEnter(DPoint /*point*/, int /*buttons*/, const DMessagePtr& /*message*/) {}
    virtual void MouseExit(DPoint /*point*/, int /*buttons*/, const DMessagePtr& /*message*/) {}
    virtual void Drop(const DMessagePtr& /*message*/) {}
    virtual void MoveCaret(CaretMove /*move*/) {}
    virtual void KeyDown(char /*key*/) {}
    virtual void Timer() {}
    virtual void Resized() {}
    virtual void Moved() {}
    virtual void SpareMessageHook() {}
    virtual void TargetChanged() {}

    /// Outlines the view and writes its name and geometry over it.
    virtual void DrawDebugInfo();
    virtual void DrawBackground(const DRect& update);
    virtual void UpdateScrollers();

protected:
    /// A new message holding the target's state; an empty one without a target.
    DMessagePtr TargetState() const;

    /// Also true of a target that has been destroyed.
    bool IsTarget(const DNode* node) const { return node == mTarget.Address() || node == Target(); }

    /// Lets go of the target without calling TargetChanged.
    void ForgetTarget();

private:
    struct Margins {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    void Adopt(DView* child);
    void PassToChildren(const DMessagePtr& message);
    void LeaveWindowRegistries();
    void UpdateListening(bool wasListening);
    bool IsListening() const { return mMouseListener || mMouseInside; }
    bool FollowAlias(const DMessage& notice);
    void StopObserving(const DNodeRef& node);

    void RecordMargins();
    void ApplyAnchors(const DRect& parentFrame);
    void UpdateAbsoluteOrigin();
    void OriginChanged();
    void FitContentToFrame();
    void SetAxisScrollable(bool& flag, bool scrollable, DControlScrollNode& scroller);
    void FollowScroller(const DMessage& notice);

    void RequestRedraw(const DRect& windowRect);
    bool FindUpdateRect(const DRect& rect, DRect& update) const;
    const DGraphicsState& ClipTo(const DRect& update);
    void DrawBackgroundImage();
    void DrawRoundedBackground(const DRect& area);

    void DispatchMouse(const DMessagePtr& message);
    DView* ChildViewAt(DPoint point) const;
    void TrackMouse(DPoint point, int buttons, const DMessagePtr& message);

    DRect mFrame;
    DRect mBounds;
    DPoint mAbsoluteOrigin{};
    bool mScrollsHorizontally = false;
    bool mScrollsVertically = false;
    std::unique_ptr<DControlScrollNode> mHorizontalScroller;
    std::unique_ptr<DControlScrollNode> mVerticalScroller;
    int mShowCount = 1;
    std::vector<std::unique_ptr<DView>> mChildViews;
    DView* mParentView = nullptr;
    DWindow* mWindow = nullptr;
    bool mInterceptsMouse = false;
    bool mMouseCaptured = false;
    bool mTracksMouseOver = false;
    bool mMouseInside = false;
    bool mMouseListener = false;
    DNodeRef mTarget;
    DNodeRef mAlias;
    std::string mBoundPath;
    int mAnchors = 0;
    Margins mMargins;
    std::shared_ptr<DGraphicsContext> mContext;
    DGraphicsState mDrawingState;
    DFont mFont;
    bool mDirty = true;
    bool mTransparent = false;
    DViewBackground mBackground;
};

} // namespace marrowfen
