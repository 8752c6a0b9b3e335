#pragma once

#include "support/foundation/WaitUntil.h"
#include "support/windowing/TestDisplay.h"
#include "windowing/DCommandId.h"

#include <atomic>
#include <functional>
#include <sys/types.h>
#include <thread>

namespace marrowfen {
class DGenericDialog;
class DTickTimer;
class DWindow;
} // namespace marrowfen

// For tests whose own thread is the main thread of the windows that they test.
namespace marrowfen::test {

/// Starts the private display and makes the caller the main thread. Call it before opening a window.
TestDisplay& UseTestDisplay();

/// Runs the main loop until the condition holds. False when the time runs out.
[[nodiscard]] bool PumpUntil(const std::function<bool()>& condition, int64_t milliseconds = kTestTimeoutMilliseconds);
/// Runs the main loop until every window and the application have had that many ticks.
void PumpTicks(int count);

/// Waits until the window is on screen, placed and has the keyboard.
[[nodiscard]] bool PumpUntilActive(const DWindow& window);
/// Likewise for the frontmost dialog, whose title must be this one unless that is empty. Null when none comes.
DGenericDialog* PumpUntilDialog(const std::string& title = {});
/// Waits until that many menus and submenus are open.
[[nodiscard]] bool PumpUntilMenus(int count);

/// Where a point of a window, in its logical units, is on the screen.
DPoint OnScreen(const DWindow& window, DPoint point);
/// Clicks a button of the frontmost dialog with the mouse.
void ClickButton(DCommandId command);

/// Plays the user while the test is stuck in a modal call: the script runs from inside the next main loop.
///     const Meanwhile user([] { PumpUntilDialog(); ClickButton(kButtonYes); });
///     dialog.ShowBlocking(window);
/// A script cannot go on past a gesture that itself starts a modal loop; start another Meanwhile before that gesture.
class Meanwhile {
public:
    explicit Meanwhile(std::function<void()> script);
    ~Meanwhile();

private:
    std::unique_ptr<DTickTimer> mTimer;
};

/// Work on another thread, which may wait for dialogs while the test runs the main loop.
class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void()> work);
    /// Cancels any dialog that the work still waits for.
    ~BackgroundJob();

    bool IsFinished() const { return mFinished; }
    /// True while the work sleeps, as it does when it waits for a dialog.
    bool IsAsleep() const;
    [[nodiscard]] bool PumpUntilFinished() const;

private:
    std::atomic<bool> mFinished = false;
    std::atomic<pid_t> mThreadId = 0;
    std::thread mThread;
};

} // namespace marrowfen::test
