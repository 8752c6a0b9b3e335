/*
 * Sizes the application's window to its main view and places it on the screen. Created sets the
 * scale first, because the main view rounds positions to device pixels while it is built;
 * BuildMainView then converts the finished frame from units to pixels. Later the window passes
 * delayed opens to the application and has panels redrawn under a dragged image.
 */
#include "screens/main/DPivaneWindow.h"

#include "foundation/DebugLog.h"
#include "foundation/files/AppFolders.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneMainView.h"
#include "windowing/MainLoop.h"

#include <cmath>

namespace marrowfen {

namespace {

constexpr float kPixelsPerUnit = 10;
constexpr DRect kFirstBounds{0, 20, 0, 0};
constexpr DRect kFirstMainViewFrame{0, 0, 90, 60};

constexpr float kShareOfRoomAbove = 0.2f;
// With less room above than this, the window moves down to keep its title bar on the screen.
constexpr float kLeastRoomAbove = 30;
constexpr float kTitleBarHeight = 20;

} // namespace

DPivaneWindow::DPivaneWindow() : DWindow(kProductName, kFirstBounds) {}

DNode* DPivaneWindow::EffectEditNode() const
{
    return mMainView ? mMainView->EffectEditNode() : nullptr;
}

void DPivaneWindow::Created()
{
    SetScale({kPixelsPerUnit, kPixelsPerUnit});
    BuildMainView();
    SetBusy(true);
}

// The size is rounded, since a sum of panel heights can fall just short of its last row of pixels.
void DPivaneWindow::BuildMainView()
{
    // The first frame is provisional: the view takes its size from its panels when it is attached,
    // so the frame is read only after this step.
    mMainView = AddView(std::make_unique<DPivaneMainView>(kFirstMainViewFrame));
    const float width = std::round(mMainView->Frame().width * kPixelsPerUnit);
    const float height = std::round(mMainView->Frame().height * kPixelsPerUnit);
    SetSize(static_cast<int>(width), static_cast<int>(height));
    MoveTo(PlaceOnScreen(GetMainScreenBounds(), width, height));
}

DPoint DPivaneWindow::PlaceOnScreen(const DRect& screen, float width, float height)
{
    // On a screen 1080 high, a window of 800 gets 280 * 0.2 = 56 and stays there; one of 1000 gets
    // 16, which is below 30, and moves to 36.
    const float y = (screen.height - height) * kShareOfRoomAbove;
    return {(screen.width - width) / 2, y <= kLeastRoomAbove ? y + kTitleBarHeight : y};
}

bool DPivaneWindow::CloseRequested()
{
    DebugLog("APPLICATION: WINDOW QUIT\n");
    return false;
}

void DPivaneWindow::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgCommand && message->Has(kKeyDelayedOpen))
        SendMessageTo(kPathApp, message);
    else
        DWindow::Handle(message);
}

void DPivaneWindow::MoveDragImage(DPoint point, DPoint grabOffset, DRect& dragRect)
{
    const DRect before = dragRect;
    // Puts the rectangle's origin at point minus grabOffset. Old and new places are both redrawn
    // below, or the image would leave a trail.
    dragRect = before.Offset(point - grabOffset - before.Origin());
    const DRect swept = before.Union(dragRect);
    mMainView->InvalidatePanelsAt(swept);
    Invalidate(swept);
}

} // namespace marrowfen
