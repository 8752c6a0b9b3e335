/*
 * Builds a window around a view tree and manages its life, its geometry and its registries of
 * views. The constructor makes the views only; opening creates the platform window, announces the
 * window to its parent, shows it and starts the timer that drives its messages. Closing takes the
 * platform window and the timer away but leaves the object and its views. Title and bounds are
 * kept in members, so they can be set before there is a platform window. Views register themselves
 * by plain pointer and must be forgotten before they go.
 */
#include "windowing/DWindow.h"

#include "foundation/parameters/DKeyMapper.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DGenericDialog.h"
#include "windowing/graphics/DGraphicsContext.h"
#include "windowing/platform/DPlatformWindow.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr float kTooltipFontSize = 1.2f;

std::unique_ptr<DView> MakeTooltipView()
{
    auto view = std::make_unique<DView>("tooltipview", DRect{});
    view->Background() = {
        .drawn = true, .style = BackgroundStyle::Box, .color = {255, 255, 255, 200}, .borderColor = {0, 0, 0, 200}};
    view->Font().SetSize(kTooltipFontSize);
    return view;
}

} // namespace

DWindow::DWindow(const std::string& name, const DRect& bounds, DWindowKind kind, DCloseMode closeMode, bool resizable,
                 DWindow* sheetParent)
    : DLooper(name),
      mKind(kind),
      mCloseMode(closeMode),
      mResizable(resizable),
      mSheetParent(sheetParent),
      mScreenBounds(bounds),
      mContext(std::make_shared<DGraphicsContext>()),
      mKeyMapper(std::make_unique<DKeyMapper>()),
      mRootView(std::make_unique<DView>("winvu", DRect{}))
{
    AddChild(*mKeyMapper);
    mRootView->SetAnchors(kAnchorAll);
    mRootView->SetSize(bounds.width, bounds.height);
    // The root view owns the tooltip view; the member only points to it. The empty frame is given
    // a size when the tooltip is shown.
    mTooltipView = mRootView->AddView(MakeTooltipView());
    AddChild(*mRootView);
}

DWindow::~DWindow()
{
    // The popup view is returned and destroyed right here, while the root view and the platform
    // window still exist.
    SetPopupView(nullptr);
    Close();
    // Views take themselves out of the registries as they go, so they go before those do.
    mRootView.reset();
}

void DWindow::Open()
{
    MainLoop::AssertMainThread("DWindow::Open");
    Run();
}

// The platform window doubles as the mark of a running window, so opening a second time changes
// nothing.
void DWindow::Run()
{
    if (mPlatformWindow)
        return;
    Ready();
    mTimer = std::make_unique<DTickTimer>([this] { MainLoop::CallGuarded(this, [this] { OnTimer(); }); });
}

// The platform window comes first, because the title and the showing below have no effect without
// it. The parent hears of the window before it is shown.
void DWindow::Ready()
{
    CreatePlatformWindow();
    SetDrivenExternally(true);
    mOpen = true;
    mRootView->SetGraphicsContext(mContext);
    if (!mRootView->Window())
        mRootView->SetWindow(this);
    Created();

    const DMessagePtr ready = MakeMessage(kMsgWindowReady);
    ready->SetNode(kKeyWindow, this, ItemTag::Window);
    SendToParent(ready);
    // Passes on a title that was set before the platform window existed.
    SetTitle(mTitle);
    Show();
}

// Clearing the open flag first keeps Handle from setting the busy cursor on a window that is
// closing.
void DWindow::Close()
{
    MainLoop::AssertMainThread("DWindow::Close");
    mOpen = false;
    DGenericDialog::CancelDialogsOf(*this);
    mPlatformWindow.reset();
    // The qualified call bypasses overrides, and the destructor comes through here as well.
    DWindow::Stop();
}

void DWindow::Stop(bool abandon)
{
    DLooper::Stop(abandon);
    mTimer.reset();
    SetDrivenExternally(false);
}

// Queued messages are handled before the tick. One of them may destroy the window, so the tick is
// sent only if it still exists.
void DWindow::OnTimer()
{
    const DNodeRef self(this);
    ProcessMessages();
    if (self)
        Handle(MakeMessage(kMsgTick));
}

void DWindow::SendToParent(const DMessagePtr& message)
{
    SendMessage(Parent(), message);
}

void DWindow::Show()
{
    MainLoop::AssertMainThread("DWindow::Show");
    if (mPlatformWindow)
        mPlatformWindow->SetVisible(true);
}

void DWindow::Hide()
{
    MainLoop::AssertMainThread("DWindow::Hide");
    if (mPlatformWindow)
        mPlatformWindow->SetVisible(false);
}

bool DWindow::IsVisible() const
{
    return mPlatformWindow && mPlatformWindow->IsVisible();
}

void DWindow::SetTitle(const std::string& title)
{
    MainLoop::AssertMainThread("DWindow::SetTitle");
    mTitle = title;
    if (mPlatformWindow)
        mPlatformWindow->SetTitle(mTitle);
}

void DWindow::MoveTo(DPoint position)
{
    mScreenBounds = {position.x, position.y, mScreenBounds.width, mScreenBounds.height};
    if (mPlatformWindow)
        mPlatformWindow->SetBounds(mScreenBounds);
}

void DWindow::SetSize(int width, int height)
{
    mScreenBounds = {mScreenBounds.x, mScreenBounds.y, static_cast<float>(width), static_cast<float>(height)};
    if (!mPlatformWindow)
        return;
    mPlatformWindow->SetBounds(mScreenBounds);
    // The message carries the bounds that the platform window reports, which need not be those
    // asked for.
    Handle(MakeMessage(kMsgWindowSized, {{kKeySizedRect, mPlatformWindow->GetBounds()}}));
}

DPoint DWindow::GetScreenPosition() const
{
    return mPlatformWindow ? mPlatformWindow->GetBounds().Origin() : DPoint{};
}

// The screen bounds are in device pixels. The result is in the logical units of the views, with
// its origin at 0, 0.
DRect DWindow::GetBounds() const
{
    return mContext->FromDeviceRect({0, 0, mScreenBounds.width, mScreenBounds.height});
}

// The window keeps its size in pixels, so a new scale means a new logical size for the root view.
void DWindow::SetScale(DPoint scale)
{
    mContext->SetScale(scale);
    mRootView->SetSize(GetBounds().width, GetBounds().height);
}

DPoint DWindow::GetScale() const
{
    return mContext->GetScale();
}

// Replaces the popup view and hands the former one back to the caller, who then owns it. Null only
// takes the present one away.
std::unique_ptr<DView> DWindow::SetPopupView(std::unique_ptr<DView> view)
{
    std::unique_ptr<DView> former;
    if (DView* shown = GetPopupView()) {
        // Worked out before the removal, while the view still has its place in the window. The
        // negative inset adds a margin of 1 on each side.
        const DRect area = shown->WindowFrame().Inset(-1, -1);
        mPopupView = {};
        former = mRootView->RemoveView(shown);
        Invalidate(area);
    }
    if (view) {
        mPopupView = view.get();
        DView* added = mRootView->AddView(std::move(view));
        added->SetMouseListener(true);
        added->Invalidate();
    }
    return former;
}

// A view is registered once at most, however often it asks, so it gets one call per tick.
void DWindow::SetViewTimer(bool on, DView* view)
{
    if (!on)
        std::erase(mTimerViews, view);
    else if (view && std::count(mTimerViews.begin(), mTimerViews.end(), view) == 0)
        mTimerViews.push_back(view);
}

// Captures are counted by repetition: a view that captured twice is listed twice, and each release
// takes out one entry.
void DWindow::SetMouseCapture(bool on, DView* view)
{
    if (on && view)
        mCaptureViews.push_back(view);
    else if (const auto first = std::find(mCaptureViews.begin(), mCaptureViews.end(), view);
             first != mCaptureViews.end())
        mCaptureViews.erase(first);
}

// Registering needs the platform window and is ignored without it; one removal takes out all
// entries of the view.
void DWindow::SetMouseListener(bool on, DView* view)
{
    if (!on)
        std::erase(mMouseListeners, view);
    else if (view && mPlatformWindow)
        mMouseListeners.push_back(view);
}

// A view can give up only its own focus, so a late release does not take the focus from its
// successor.
void DWindow::SetKeyFocus(bool on, DView* view)
{
    if (on)
        mKeyFocus = view;
    else if (mKeyFocus == view)
        mKeyFocus = nullptr;
}

// Clears a view out of all registries, which hold plain pointers and would otherwise be visited
// after the view is gone.
void DWindow::ForgetView(DView* view)
{
    std::erase(mTimerViews, view);
    std::erase(mCaptureViews, view);
    std::erase(mMouseListeners, view);
    SetKeyFocus(false, view);
}

void DWindow::MapKey(char key, const std::string& nodePath, const std::string& command)
{
    mKeyMapper->AddCommandKey(key, nodePath, command);
}

void DWindow::ShowCursor(CursorType cursor)
{
    if (mPlatformWindow)
        mPlatformWindow->SetCursor(cursor);
}

// Remembers the cursor as well as showing it. The busy and arrow variants below only show theirs,
// so RestoreCursor can return to this one.
void DWindow::SetCursor(CursorType cursor)
{
    mCursor = cursor;
    ShowCursor(cursor);
}

void DWindow::ShowBusyCursor()
{
    ShowCursor(CursorType::Busy);
}

void DWindow::ShowArrowCursor()
{
    ShowCursor(CursorType::Arrow);
}

void DWindow::RestoreCursor()
{
    ShowCursor(mCursor);
}

// Only a real change sends a message; setting the same state again does nothing. The cursor
// follows when the message is dispatched.
void DWindow::SetBusy(bool busy)
{
    if (mBusy.exchange(busy) != busy)
        SendMessage(this, MakeMessage(busy ? kMsgWindowBusy : kMsgWindowNotBusy));
}

// Allowing lifts the block that HandleCloseBox sets when it accepts a click on the close box.
bool DWindow::SetCloseAllowed(bool allowed)
{
    mCloseBlocked = !allowed;
    return true;
}

} // namespace marrowfen
