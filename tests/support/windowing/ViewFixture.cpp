/*
 * Opens a real window on the test display, but hands it input as messages on the test's own
 * thread, without the X server in between. Mouse and wheel points are scaled to pixels, given to
 * the window's handler, and followed by Settle, so that queued notices are dealt with before the
 * test goes on. Colors are read from a bitmap that the views are drawn into, not from the screen.
 */
#include "support/windowing/ViewFixture.h"

#include "foundation/Format.h"
#include "support/windowing/MainLoopHelpers.h"
#include "windowing/graphics/DBitmapContext.h"

namespace marrowfen::test {

namespace {

// At the fixture's scale of 10, these 400 by 300 pixels are the 40 by 30 units that tests work in.
constexpr DRect kWindowPixels{100, 100, 400, 300};

} // namespace

ViewFixture::ViewFixture()
{
    UseTestDisplay();
    mWindow = std::make_unique<DWindow>("window", kWindowPixels);
    mApp.AddChild(*mWindow);
    mWindow->Open();
    mWindow->SetScale({kScale, kScale});
}

ViewFixture::~ViewFixture() = default;

void ViewFixture::Settle()
{
    mWindow->ProcessMessages();
}

void ViewFixture::Tick()
{
    // Queued notices go first, so that the timers find the views up to date.
    Settle();
    mWindow->Handle(MakeMessage(kMsgTick));
}

void ViewFixture::Mouse(int32_t what, DPoint point, int buttons)
{
    // Mouse messages carry pixels: the point 4, 2.5 is sent as 40, 25.
    const DPoint pixel{point.x * kScale, point.y * kScale};
    mWindow->Handle(MakeMessage(what, {{kKeyPosition, pixel}, {kKeyMouseButtonState, buttons}}));
    Settle();
}

void ViewFixture::Click(DPoint point, int buttons)
{
    Press(point, buttons);
    Release(point, buttons);
}

void ViewFixture::DoubleClick(DPoint point)
{
    Click(point);
    // The second press comes as a double click message in place of a mouse down, and has a release
    // of its own.
    Mouse(kMsgMouseDoubleClick, point);
    Release(point);
}

void ViewFixture::Wheel(DPoint point, int delta)
{
    const DPoint pixel{point.x * kScale, point.y * kScale};
    mWindow->Handle(MakeMessage(kMsgMouseWheel, {{kKeyPosition, pixel}, {kKeyWheel, delta}}));
    Settle();
}

void ViewFixture::Type(std::string_view keys)
{
    for (const char key : keys) {
        // The focus is asked for anew at each key, since the key before may have moved it.
        if (DView* focus = mWindow->GetKeyFocus())
            focus->KeyDown(key);
        Settle();
    }
}

DColor ViewFixture::ColorAt(DPoint point)
{
    const auto surface = std::make_shared<DBitmapContext>(
        static_cast<int>(kWindowPixels.width), static_cast<int>(kWindowPixels.height), nullptr, DPoint{kScale, kScale});
    DView& root = mWindow->RootView();
    root.SetGraphicsContext(surface);
    root.DrawTree(root.Frame());
    // The views get the window's own context back, or later paints would go on into the bitmap.
    root.SetGraphicsContext(mWindow->GetGraphicsContext());
    return surface->GetPixel(static_cast<int>(point.x * kScale), static_cast<int>(point.y * kScale));
}

} // namespace marrowfen::test

namespace marrowfen {

void PrintTo(const DColor& color, std::ostream* out)
{
    *out << Format("rgba(%d, %d, %d, %d)", color.red, color.green, color.blue, color.alpha);
}

void PrintTo(const DPoint& point, std::ostream* out)
{
    *out << Format("(%.3f, %.3f)", point.x, point.y);
}

void PrintTo(const DRect& rect, std::ostream* out)
{
    *out << Format("(%.3f, %.3f, %.3f, %.3f)", rect.x, rect.y, rect.width, rect.height);
}

} // namespace marrowfen
