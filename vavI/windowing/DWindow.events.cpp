/*
 * Receives the events of the platform window and routes them to the window, its views, its parent
 * or the application. Most events become messages that go through Handle to Dispatch at once,
 * while paints, keys and the close box call the window directly. Mouse positions arrive in device
 * pixels and are made logical once, before any view sees them. Handlers can run code that destroys
 * the window, so a node reference is checked before members are used again. The busy flag holds
 * back most input, each handler testing it for itself.
 */
#include "windowing/DWindow.h"

#include "foundation/parameters/DKeyMapper.h"
#include "windowing/DApplication.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DGenericDialog.h"
#include "windowing/graphics/DGraphicsContext.h"
#include "windowing/platform/DPlatformWindow.h"

#include <algorithm>

namespace marrowfen {

/// Turns the window system's events into messages, which the window handles at once.
class DWindow::EventHandlers final : public DPlatformWindow::Listener {
public:
    explicit EventHandlers(DWindow& window) : mWindow(window) {}

    void OnPaint(DPlatformContext& surface, const DRect& clip) override
    {
        MainLoop::CallGuarded(&mWindow, [&] { mWindow.Paint(surface, clip); });
    }

    // The code is used directly as the kind of the message, so it must be one of the mouse
    // messages that Dispatch knows.
    void OnMouse(int32_t code, DPoint position, int32_t buttons) override
    {
        const DMessagePtr message = MakeMessage(code, {{kKeyPosition, position}});
        message->SetInt32(kKeyMouseButtonState, buttons);
        Hand(message);
    }

    void OnWheel(DPoint position, int32_t delta) override
    {
        const DMessagePtr message = MakeMessage(kMsgMouseWheel, {{kKeyPosition, position}});
        message->SetInt32(kKeyWheel, delta);
        Hand(message);
    }

    void OnKey(char key) override
    {
        MainLoop::CallGuarded(&mWindow, [&] { mWindow.HandleKey(key); });
    }

    // Move and size are reported together, so both messages are sent even if only one of them
    // changed.
    void OnBoundsChanged(const DRect& bounds) override
    {
        Hand(MakeMessage(kMsgWindowMoved, {{kKeyMovePoint, bounds.Origin()}}));
        Hand(MakeMessage(kMsgWindowSized, {{kKeySizedRect, bounds}}));
    }

    void OnCloseBox() override
    {
        MainLoop::CallGuarded(&mWindow, [&] { mWindow.HandleCloseBox(); });
    }

    // Quitting is treated as a request to close this window. Other commands go to the application,
    // and are dropped if there is none.
    void OnMenuCommand(DCommandId command) override
    {
        if (command == kMenuQuit)
            Hand(MakeMessage(kMsgCloseRequest));
        else if (DApplication* application = DApplication::Instance())
            MainLoop::CallGuarded(application, [&] { application->HandleMenuCommand(command); });
    }

private:
    // All events that become messages pass through here, so the guard covers whatever their
    // handling sets off.
    void Hand(const DMessagePtr& message)
    {
        MainLoop::CallGuarded(&mWindow, [&] { mWindow.Handle(message); });
    }

    DWindow& mWindow;
};

void DWindow::CreatePlatformWindow()
{
    const bool isDocument = mKind == DWindowKind::Document;
    // Must exist before the platform window, which is created with a reference to it.
    mEventHandlers = std::make_shared<EventHandlers>(*this);
    mPlatformWindow = DPlatformWindow::Create(*mEventHandlers, mScreenBounds,
                                              {.decorated = isDocument,
                                               .resizable = mResizable,
                                               .hasMenuBar = isDocument && DApplication::Instance(),
                                               .owner = mKind == DWindowKind::Sheet ? mSheetParent : nullptr});
}

void DWindow::Handle(const DMessagePtr& message)
{
    // Dispatching may destroy the window, and the reference tells so without touching a member.
    const DNodeRef self(this);
    Dispatch(message);

    // A job that waits for an answer keeps its window busy, and that may be for hours.
    if (self && mBusy && mOpen && !DGenericDialog::Frontmost()) {
        SetCursor(CursorType::Busy);
        InvalidateAll();
    }
}

void DWindow::Dispatch(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgMouseDoubleClick:
    case kMsgMouseDown:
    case kMsgMouseMoved:
    case kMsgMouseUp:
        return HandleMouse(message);
    case kMsgMouseWheel:
        return HandleWheel(message);
    case kMsgTick:
        return TickViews();
    case kMsgCloseRequest:
        return HandleCloseRequest();
    case kMsgCancelDrag:
        return CancelDrag();
    case kMsgViewBroadcast:
    case kMsgViewNotice:
        return mRootView->Handle(message);
    case kMsgWindowBusy:
    case kMsgWindowNotBusy:
        SetCursor(message->What() == kMsgWindowBusy ? CursorType::Busy : CursorType::Arrow);
        return InvalidateAll();
    case kMsgRedrawWindow:
        return InvalidateAll();
    case kMsgWindowMoved:
        return HandleMoved(message);
    case kMsgWindowSized:
        return HandleSized(message->FindRect(kKeySizedRect).value_or(DRect{}));
    case kMsgSetWindowTitle:
        // A new title also brings up a hidden window.
        SetTitle(message->StringOr(kKeyTitle));
        return Show();
    case kMsgShowWindow:
        return Show();
    case kMsgHideWindow:
        return Hide();
    default:
        return DLooper::Handle(message);
    }
}

/// Visits the views that are registered both now and when their turn comes. False if a visit destroyed the window.
template <class Visit>
bool DWindow::VisitViews(const std::vector<DView*>& registry, Visit visit)
{
    const DNodeRef self(this);
    // Goes through a copy, because a visit may add or remove views. The search in the live
    // registry then skips views that an earlier visit took out, whose pointers may be dangling.
    for (DView* view : std::vector<DView*>(registry)) {
        if (std::find(registry.begin(), registry.end(), view) != registry.end())
            visit(*view);
        // The registry is a member of the window, so it must not be read again once the window is
        // gone.
        if (!self)
            return false;
    }
    return true;
}

// Overwrites the position in the message, so it must run once only per message; a second run would
// scale the position twice.
DPoint DWindow::MakePositionLogical(DMessage& message) const
{
    const DPoint position = mContext->FromDevicePoint(message.FindPoint(kKeyPosition).value_or(DPoint{}));
    message.SetPoint(kKeyPosition, position);
    return position;
}

void DWindow::HandleMouse(const DMessagePtr& message)
{
    // A release gets through to the listeners even so, or a knob that was being dragged would stay held.
    const bool busy = mBusy;
    if (busy && message->What() != kMsgMouseUp)
        return;

    const DPoint position = MakePositionLogical(*message);
    // While the window is busy only a release gets this far, and it cancels the drag instead of
    // dropping the payload.
    if (mDrag.active && !busy)
        AddDragItems(*message, position);
    else if (mDrag.active)
        CancelDrag();

    // Listeners come first. The root view follows only if the window survived them and is not
    // busy.
    if (VisitViews(mMouseListeners, [&](DView& view) { view.HandleMouse(message); }) && !busy)
        mRootView->Handle(message);
}

// Makes a move or a release carry the drag, so that the views under the pointer can react to the
// payload. Other mouse messages pass unchanged.
void DWindow::AddDragItems(DMessage& message, DPoint position)
{
    if (message.What() == kMsgMouseMoved)
        MoveDragImage(position, mDrag.grabOffset, mDrag.rect);
    else if (message.What() == kMsgMouseUp)
        EndDrag(position);
    else
        return;

    // A drag without a payload is still marked, with kMsgData as its kind.
    message.SetInt32(kKeyDragging, mDrag.payload ? mDrag.payload->What() : kMsgData);
    if (mDrag.payload)
        message.MergeItems(*mDrag.payload);
}

void DWindow::HandleWheel(const DMessagePtr& message)
{
    if (mBusy)
        return;
    MakePositionLogical(*message);
    // The wheel goes to the views that hold the mouse capture, and not to the view tree. With no
    // capture it has no effect.
    VisitViews(mCaptureViews, [&](DView& view) { view.Handle(message); });
}

// A view with the focus gets the key even while the window is busy. Without one, the key is looked
// up among the mapped commands, unless the window is busy.
void DWindow::HandleKey(char key)
{
    if (mKeyFocus)
        mKeyFocus->KeyDown(key);
    else if (!mBusy)
        mKeyMapper->HandleKey(static_cast<char32_t>(key));
}

void DWindow::TickViews()
{
    if (!mViewTimersEnabled)
        return;
    VisitViews(mTimerViews, [](DView& view) {
        // Hidden views stay registered and get their ticks again once they are visible.
        if (view.IsVisible())
            view.Timer();
    });
}

void DWindow::HandleCloseBox()
{
    // A busy window drops the request, and then nobody would ever allow closing again.
    if (mBusy || std::exchange(mCloseBlocked, true))
        return;
    Handle(MakeMessage(kMsgCloseRequest));
}

// The first two modes are settled here without asking. In the remaining one, CloseRequested
// decides whether the window closes.
void DWindow::HandleCloseRequest()
{
    if (mBusy)
        return;
    if (mCloseMode == DCloseMode::Hide)
        return Hide();
    if (mCloseMode == DCloseMode::Close)
        return Close();

    if (CloseRequested())
        Close();
    const DMessagePtr notice = MakeMessage(kMsgCloseRequest);
    notice->SetNode(kKeyWindowClosed, this, ItemTag::Window);
    SendToParent(notice);
}

// Only records where the window went, keeping the size, and passes the message on. Nothing is sent
// back to the platform window.
void DWindow::HandleMoved(const DMessagePtr& message)
{
    const DPoint position = message->FindPoint(kKeyMovePoint).value_or(DPoint{});
    mScreenBounds = {position.x, position.y, mScreenBounds.width, mScreenBounds.height};
    SendToParent(message);
}

void DWindow::HandleSized(const DRect& bounds)
{
    mScreenBounds = bounds;
    // Negative sizes are raised to 0 first, as converting a negative float to unsigned is
    // undefined: a width of -5 is reported as 0.
    SizeChanged(static_cast<unsigned>(std::max(bounds.width, 0.0f)),
                static_cast<unsigned>(std::max(bounds.height, 0.0f)));
    // The root view is told the logical bounds, not the pixels that came in, and only once it
    // belongs to a window.
    if (mRootView->Window())
        mRootView->Handle(MakeMessage(kMsgParentResized, {{kKeyResizeRect, GetBounds()}}));
    InvalidateAll();
}

} // namespace marrowfen
