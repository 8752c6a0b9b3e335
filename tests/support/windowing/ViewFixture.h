#pragma once

#include "foundation/DLooper.h"
#include "windowing/DWindow.h"

#include <gtest/gtest.h>

namespace marrowfen::test {

/// An open window of 40 by 30 units at the main window's scale, for testing views. Points are in its logical units.
///
/// The gestures here go straight to the window as messages and settle before they return, so a test can assert after
/// each of them.
class ViewFixture : public testing::Test {
protected:
    static constexpr float kScale = 10.0f;

    ViewFixture();
    ~ViewFixture() override;

    /// Has the views handle the notices that are queued for them.
    void Settle();
    /// Settles, and calls the view timers once.
    void Tick();

    void Mouse(int32_t what, DPoint point, int buttons = kPrimaryButton);
    void Press(DPoint point, int buttons = kPrimaryButton) { Mouse(kMsgMouseDown, point, buttons); }
    void Move(DPoint point, int buttons = kPrimaryButton) { Mouse(kMsgMouseMoved, point, buttons); }
    void Release(DPoint point, int buttons = kPrimaryButton) { Mouse(kMsgMouseUp, point, buttons); }
    void Click(DPoint point, int buttons = kPrimaryButton);
    void DoubleClick(DPoint point);
    void Wheel(DPoint point, int delta);
    /// To the view that has the focus; lost when none has.
    void Type(std::string_view keys);

    /// What a paint of the views puts there.
    DColor ColorAt(DPoint point);

    /// The root, ".app". It does not run, so the nodes that a test puts below it handle their messages at once.
    DLooper mApp{"app"};
    std::unique_ptr<DWindow> mWindow;
};

} // namespace marrowfen::test

namespace marrowfen {

void PrintTo(const DColor& color, std::ostream* out);
void PrintTo(const DPoint& point, std::ostream* out);
void PrintTo(const DRect& rect, std::ostream* out);

} // namespace marrowfen
