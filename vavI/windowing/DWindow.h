#pragma once

#include "foundation/DLooper.h"
#include "foundation/Geometry.h"
#include "windowing/WindowingMessages.h"
#include "windowing/views/DView.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DBitmap;
class DGraphicsContext;
class DKeyMapper;
class DPlatformContext;
class DPlatformWindow;
class DTickTimer;

/// Only a document window has decorations, and the application's menu bar.
enum class DWindowKind { Document, Toolbar, Plain, Modal, Sheet };

/// What a close request does.
enum class DCloseMode {
    /// Closes if `CloseRequested` agrees, and tells the parent node either way.
    Ask,
    Close,
    Hide
};

/// A top-level window and the tree of views in it. It is a looper that the main thread drains 30 times a second.
/// Main thread only, but for `SetBusy`, `IsBusy`, `IsOpen` and posting messages.
class DWindow : public DLooper, public DBusyIndicator {
public:
    /// `bounds` is the content in screen pixels; the menu bar lies above it.
    DWindow(const std::string& name, const DRect& bounds, DWindowKind kind = DWindowKind::Document,
            DCloseMode closeMode = DCloseMode::Ask, bool resizable = false, DWindow* sheetParent = nullptr);
    ~DWindow() override;

    /// Creates the platform window, calls `Created`, shows the window and starts its tick. Throws without a display.
    void Open();
    /// The object and its views stay. Dialogs over the window are cancelled.
    void Close();
    bool IsOpen() const { return mOpen; }
    void Show();
    void Hide();
    bool IsVisible() const;

    void Run() override;
    void Ready() override;
    void Stop(bool abandon = false) override;
    void Wake() override {}
    void Handle(const DMessagePtr& message) override;

    void SetTitle(const std::string& title);
    const std::string& GetTitle() const { return mTitle; }

    /// These three speak of the content, in screen pixels.
    void MoveTo(DPoint position);
    void SetSize(int width, int height);
    DPoint GetScreenPosition() const;
    /// The content in logical units, at (0, 0).
    DRect GetBounds() const;
    /// Device pixels per logical unit.
    void SetScale(DPoint scale);
    DPoint GetScale() const;

    /// It draws only while the window is being painted, but always measures.
    const std::shared_ptr<DGraphicsContext>& GetGraphicsContext() const { return mContext; }
    /// Asks for a rectangle in logical units to be painted again.
    void Invalidate(const DRect& rect);
    /// Draws every visible view that meets a rectangle in logical units.
    void DrawViews(const DRect& rect);

    DView& RootView() const { return *mRootView; }
    /// Adds a view under the root view, which then owns it.
    template <class View>
    View* AddView(std::unique_ptr<View> view)
    {
        return mRootView->AddView(std::move(view));
    }
    /// Lays a view over the others, as a mouse listener, and hands back the one that lay there. Null only removes.
    std::unique_ptr<DView> SetPopupView(std::unique_ptr<DView> view);
    DView* GetPopupView() const { return mPopupView.Get<DView>(); }

    /// The registries borrow their views, and are safe to change from inside a view's handler.
    void SetViewTimer(bool on, DView* view);
    void EnableViewTimers(bool enabled) { mViewTimersEnabled = enabled; }
    /// Captured views get the wheel.
    void SetMouseCapture(bool on, DView* view);
    /// Listeners get every click, move and release, wherever it happens.
    void SetMouseListener(bool on, DView* view);
    void SetKeyFocus(bool on, DView* view);
    DView* GetKeyFocus() const { return mKeyFocus; }
    /// Takes a view out of every registry. A view calls this when it is detached or destroyed.
    void ForgetView(DView* view);

    /// While no view has the focus, typing `key` sends a command to the node at a path.
    void MapKey(char key, const std::string& nodePath, const std::string& command);

    void SetCursor(CursorType cursor);
    /// These two leave the current cursor as it is, for `RestoreCursor` to show again.
    void ShowBusyCursor();
    void ShowArrowCursor();
    void RestoreCursor();

    /// A busy window shows the busy cursor and ignores clicks, shortcuts and close requests.
    void SetBusy(bool busy) override;
    bool IsBusy() const { return mBusy; }

    /// A click on the close box forbids closing until this allows it again.
    bool SetCloseAllowed(bool allowed);

    /// Moves a bitmap with the pointer. Until the release, mouse messages carry `kKeyDragging` and the payload's items.
    void BeginDrag(DPoint point, std::shared_ptr<DBitmap> bitmap, float opacity, DPoint grabOffset,
                   DMessagePtr payload);
    void EndDrag(DPoint point);
    void CancelDrag();
    bool IsDragging() const { return mDrag.active; }
    void SetDragImageHidden(bool hidden);

    void SetTooltipText(const std::string& text);
    void ShowTooltip(bool show, DPoint point = {});

    /// Null unless the window is open.
    DPlatformWindow* GetPlatformWindow() const { return mPlatformWindow.get(); }

protected:
    /// The platform window exists and is about to be shown.
    virtual void Created() {}
    virtual bool CloseRequested() { return true; }
    /// In pixels.
    virtual void SizeChanged(unsigned /*width*/, unsigned /*height*/) {}
    /// Moves `dragRect` to `point - grabOffset`, and invalidates what it covered and what it covers now.
    virtual void MoveDragImage(DPoint point, DPoint grabOffset, DRect& dragRect);

private:
    class EventHandlers;

    struct Drag {
        bool active = false;
        bool imageHidden = false;
        DPoint grabOffset{};
        DRect rect{};
        float opacity = 1.0f;
        std::shared_ptr<DBitmap> bitmap;
        DMessagePtr payload;
    };

    void OnTimer();
    void CreatePlatformWindow();
    void Paint(DPlatformContext& surface, const DRect& deviceClip);
    void InvalidateViewsAt(DPoint point);
    void FitTooltipToText();
    void InvalidateTooltip();
    void DrawTooltip();
    void DrawDragImage();
    void InvalidateAll();
    void ShowCursor(CursorType cursor);

    void Dispatch(const DMessagePtr& message);
    DPoint MakePositionLogical(DMessage& message) const;
    void HandleMouse(const DMessagePtr& message);
    void AddDragItems(DMessage& message, DPoint position);
    void HandleWheel(const DMessagePtr& message);
    void HandleKey(char key);
    void HandleCloseBox();
    void HandleCloseRequest();
    void HandleMoved(const DMessagePtr& message);
    void HandleSized(const DRect& bounds);
    void TickViews();
    template <class Visit>
    bool VisitViews(const std::vector<DView*>& registry, Visit visit);
    void SendToParent(const DMessagePtr& message);

    const DWindowKind mKind;
    const DCloseMode mCloseMode;
    const bool mResizable;
    DWindow* const mSheetParent;
    std::string mTitle;
    DRect mScreenBounds;

    std::shared_ptr<EventHandlers> mEventHandlers;
    std::unique_ptr<DPlatformWindow> mPlatformWindow;
    std::unique_ptr<DTickTimer> mTimer;
    std::shared_ptr<DGraphicsContext> mContext;

    std::unique_ptr<DKeyMapper> mKeyMapper;
    std::unique_ptr<DView> mRootView;
    DView* mTooltipView = nullptr;
    DNodeRef mPopupView;

    std::vector<DView*> mTimerViews;
    std::vector<DView*> mCaptureViews;
    std::vector<DView*> mMouseListeners;
    DView* mKeyFocus = nullptr;
    bool mViewTimersEnabled = true;

    CursorType mCursor = CursorType::Arrow;
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mBusy{false};
    bool mCloseBlocked = false;
    Drag mDrag;
    std::string mTooltipText;
    bool mTooltipShown = false;
};

} // namespace marrowfen
