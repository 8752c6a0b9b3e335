/*
 * Links views into a tree, ties the tree to a window and binds a view to the node that it shows. A
 * window reaches the subtree as attach and detach messages, each view updating itself before it
 * passes them on. The target and the alias are held as weak references and observed, so that a
 * change of either comes back as a message or a call. Timers, key focus and mouse registration are
 * forwarded to the window, which must be told to forget a view before the view lets go of it.
 */
#include "windowing/views/DView.h"

#include "foundation/DAliasNode.h"
#include "foundation/DException.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"

#include <algorithm>

namespace marrowfen {

DView::DView(std::string_view name, const DRect& frame)
    : DNode(name, "DView"),
      mFrame(frame),
      mBounds{0, 0, frame.width, frame.height},
      mHorizontalScroller(std::make_unique<DControlScrollNode>("horizontalscroller")),
      mVerticalScroller(std::make_unique<DControlScrollNode>("verticalscroller"))
{
    // Controls are bound to nodes of the engine while their panel is built, before it joins its window.
    KeepOnMainThread();
}

DView::~DView()
{
    // The window must drop its references while this view is still whole, before the children go.
    LeaveWindowRegistries();
    while (!mChildViews.empty()) {
        // Off the list first, since a child may still ask for a redraw as it goes.
        const std::unique_ptr<DView> child = std::move(mChildViews.back());
        mChildViews.pop_back();
    }
}

void DView::Adopt(DView* child)
{
    MainLoop::AssertMainThread("DView::Adopt");
    if (child->mParentView)
        throw DException("DView::AddView child view already has a parent");
    // From here the list owns the child; the node tree gets only a plain pointer to it.
    mChildViews.emplace_back(child);
    AddChild(child);
    child->mParentView = this;
    // The parent and the context are set before the attach message, because attaching computes
    // margins and origin from the parent, and AttachedToWindow may already want the context.
    child->SetGraphicsContext(mContext);
    if (!mWindow)
        return;
    const DMessagePtr attach = MakeMessage(kMsgAttachToWindow);
    attach->SetNode(kKeyAttachedWindow, mWindow, ItemTag::Window);
    child->Handle(attach);
    child->Invalidate();
}

std::unique_ptr<DView> DView::RemoveView(DView* child)
{
    const auto place =
        std::find_if(mChildViews.begin(), mChildViews.end(), [&](const auto& view) { return view.get() == child; });
    if (place == mChildViews.end())
        return nullptr;
    // Ownership moves out before the empty slot is erased, so the child lives on, and dies only if
    // the caller drops the result.
    std::unique_ptr<DView> removed = std::move(*place);
    mChildViews.erase(place);
    RemoveChild(child);
    child->mParentView = nullptr;
    if (mWindow)
        child->Handle(MakeMessage(kMsgDetachFromWindow));
    child->SetGraphicsContext(nullptr);
    Invalidate();
    return removed;
}

void DView::SetWindow(DWindow* window)
{
    MainLoop::AssertMainThread("DView::SetWindow");
    if (window) {
        mWindow = window;
        // Margins and origin are settled before the children attach, since a child adds its own
        // position to this view's absolute origin.
        RecordMargins();
        UpdateAbsoluteOrigin();
        const DMessagePtr attach = MakeMessage(kMsgAttachToWindow);
        attach->SetNode(kKeyAttachedWindow, window, ItemTag::Window);
        PassToChildren(attach);
        AttachedToWindow();
        return;
    }
    DetachedFromWindow();
    // ForgetView is reached through mWindow, so this has to come before the pointer is cleared.
    LeaveWindowRegistries();
    mWindow = nullptr;
    BroadcastToChildren(kMsgDetachFromWindow);
    // Once DNode::Detach has run, the child views are no longer child nodes and have heard nothing.
    for (size_t i = 0; i < mChildViews.size(); ++i)
        if (mChildViews[i]->mWindow)
            mChildViews[i]->SetWindow(nullptr);
}

void DView::SetGraphicsContext(const std::shared_ptr<DGraphicsContext>& context)
{
    mContext = context;
    for (const auto& child : mChildViews)
        child->SetGraphicsContext(context);
}

void DView::BroadcastToChildren(int code)
{
    PassToChildren(MakeMessage(code));
}

// A handler may remove or delete its siblings.
void DView::PassToChildren(const DMessagePtr& message)
{
    // The list is copied into weak references: a child deleted meanwhile yields null, and one that
    // was moved elsewhere fails the parent test. Children added during the pass are not visited.
    const std::vector<DNode*> children = Children();
    for (const DNodeRef& reference : std::vector<DNodeRef>(children.begin(), children.end()))
        if (DNode* child = reference.Get(); child && child->Parent() == this)
            child->Handle(message);
}

void DView::SetTarget(DNode* node)
{
    MainLoop::AssertMainThread("DView::SetTarget");
    if (auto* alias = dynamic_cast<DAliasNode*>(node)) {
        StopObserving(mAlias);
        mAlias = alias;
        // Observed before it is read, so that a change on another thread cannot fall in between.
        alias->AddObserver(this);
        // The inner call binds the node behind the alias and leaves mAlias as it is, so later
        // notices from the alias still reach FollowAlias. An alias that stands for nothing leaves
        // the view without a target.
        SetTarget(alias->GetTarget());
        return;
    }
    // The old target is let go first, so binding the same node again does not register this view
    // twice.
    ForgetTarget();
    if (node) {
        mTarget = node;
        mBoundPath = node->Path();
        node->AddObserver(this);
    }
    TargetChanged();
}

void DView::TargetRemoved(DNode* node)
{
    // The removal of another observed node, such as the alias, leaves the binding alone.
    if (!IsTarget(node))
        return;
    ForgetTarget();
    TargetChanged();
}

void DView::ForgetTarget()
{
    StopObserving(mTarget);
    mTarget = {};
    mBoundPath.clear();
}

void DView::StopObserving(const DNodeRef& node)
{
    if (DNode* observed = node.Get())
        observed->RemoveObserver(this);
}

bool DView::FollowAlias(const DMessage& notice)
{
    const DNode* alias = mAlias.Get();
    // A notice from the alias carries its new node under the alias's own path. Other notices
    // return false, and Handle passes them to DNode.
    if (!alias || !notice.Has(alias->Path()))
        return false;
    SetTarget(notice.GetNode(alias->Path()));
    return true;
}

DMessagePtr DView::TargetState() const
{
    DMessagePtr state = MakeMessage(kMsgReadState);
    if (DNode* target = Target())
        target->WriteState(state);
    return state;
}

void DView::SetTimer(bool on)
{
    if (mWindow)
        mWindow->SetViewTimer(on, this);
}

void DView::SetKeyFocus(bool on)
{
    if (mWindow)
        mWindow->SetKeyFocus(on, this);
}

void DView::SetMouseCapture(bool on)
{
    // Repeated calls stop here, so the window hears of a capture once and of its release once.
    if (!mWindow || on == mMouseCaptured)
        return;
    mWindow->SetMouseCapture(on, this);
    mMouseCaptured = on;
}

void DView::SetMouseListener(bool on)
{
    if (!mWindow)
        return;
    // Taken before the flag changes. If the pointer is already inside a tracking view, turning the
    // listener on leaves IsListening true, and the window is not told again.
    const bool wasListening = IsListening();
    mMouseListener = on;
    UpdateListening(wasListening);
}

// The window lists the view once, for as long as it has either reason to listen.
void DView::UpdateListening(bool wasListening)
{
    if (mWindow && IsListening() != wasListening)
        mWindow->SetMouseListener(IsListening(), this);
}

void DView::SetCursor(CursorType cursor)
{
    if (mWindow)
        mWindow->SetCursor(cursor);
}

void DView::LeaveWindowRegistries()
{
    if (mWindow)
        mWindow->ForgetView(this);
    // Cleared directly, not through UpdateListening, because ForgetView has already dealt with the
    // window's side.
    mMouseCaptured = mMouseListener = mMouseInside = false;
}

} // namespace marrowfen
