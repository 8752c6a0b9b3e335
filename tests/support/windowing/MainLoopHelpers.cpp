/*
 * Runs the main loop from the test's own thread until a condition holds or a deadline passes.
 * PumpUntil asks after events and ticks, while the waits for windows, dialogs and menus go through
 * PollUntil, which asks the display and then lets a tick or two pass. Meanwhile gets a script into
 * a loop that blocks the test, and BackgroundJob puts work on a second thread that may need this
 * one to keep pumping.
 */
#include "support/windowing/MainLoopHelpers.h"

#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DGenericDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace marrowfen::test {

namespace {

/// For conditions that start a program to find out: they are asked once a tick, not after every event.
bool PollUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestTimeoutMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const bool holds = condition();
        // What the server had sent by the time that the condition held is handled too.
        PumpTicks(holds ? 2 : 1);
        if (holds)
            return true;
    }
    return false;
}

} // namespace

TestDisplay& UseTestDisplay()
{
    TestDisplay& display = TestDisplay::Get();
    MainLoop::Start();
    return display;
}

bool PumpUntil(const std::function<bool()>& condition, int64_t milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The empty timer is there for its ticks, which let the condition and the deadline be looked
    // at even when no event arrives.
    const DTickTimer keepAsking([] {});
    bool holds = false;
    // The condition is asked before the clock, so one that comes true at the last moment still
    // counts. RunUntil also ends on the deadline, which is why the answer is kept in holds.
    MainLoop::RunUntil([&] { return (holds = condition()) || std::chrono::steady_clock::now() > deadline; });
    return holds;
}

void PumpTicks(int count)
{
    int ticks = 0;
    const DTickTimer counter([&] { ++ticks; });
    MainLoop::RunUntil([&] { return ticks >= count; });
}

bool PumpUntilActive(const DWindow& window)
{
    return PollUntil([&] {
        const auto active = TestDisplay::Get().ActiveWindow();
        // A window at 100, 100 of 40 by 30 units at scale 10 has to end at 500, 400. Scaled units
        // may fall between pixels, hence the tolerance of less than one.
        const DPoint corner = OnScreen(window, {window.GetBounds().width, window.GetBounds().height});
        return active && std::abs(active->bounds.Right() - corner.x) < 1 &&
               std::abs(active->bounds.Bottom() - corner.y) < 1;
    });
}

DGenericDialog* PumpUntilDialog(const std::string& title)
{
    const bool shown = PollUntil([&] {
        const DGenericDialog* dialog = DGenericDialog::Frontmost();
        if (!dialog || (!title.empty() && dialog->GetTitle() != title))
            return false;
        const auto active = TestDisplay::Get().ActiveWindow();
        return active && active->bounds == dialog->GetBounds();
    });
    // The dialog is asked for again, because two more ticks have run since the condition held.
    return shown ? DGenericDialog::Frontmost() : nullptr;
}

bool PumpUntilMenus(int count)
{
    return PollUntil([=] { return TestDisplay::Get().OpenMenuCount() == count; });
}

DPoint OnScreen(const DWindow& window, DPoint point)
{
    return window.GetScreenPosition() + DPoint{point.x * window.GetScale().x, point.y * window.GetScale().y};
}

void ClickButton(DCommandId command)
{
    ASSERT_NE(DGenericDialog::Frontmost(), nullptr);
    const DRect button = DGenericDialog::Frontmost()->GetButtonBounds(command);
    ASSERT_FALSE(button.IsEmpty()) << "The dialog has no such button.";
    TestDisplay::Get().Click(button.Center());
}

Meanwhile::Meanwhile(std::function<void()> script)
    : mTimer(std::make_unique<DTickTimer>([this, script = std::move(script)] {
          // The timer goes first: a script that pumps the loop would otherwise be started again by
          // the ticks it causes.
          mTimer.reset();
          script();
      }))
{
}

Meanwhile::~Meanwhile() = default;

// The thread is the last member, so both atomics are set up before it starts and writes to them.
BackgroundJob::BackgroundJob(std::function<void()> work)
    : mThread([this, work = std::move(work)] {
          mThreadId = gettid();
          work();
          mFinished = true;
      })
{
}

BackgroundJob::~BackgroundJob()
{
    // Unfinished work may be waiting for a dialog that needs this very thread, and the join would
    // then last forever. The flag is taken back afterwards so that later tests can show dialogs.
    const bool stuck = !mFinished;
    if (stuck)
        DGenericDialog::SetShuttingDown(true);
    mThread.join();
    if (stuck)
        DGenericDialog::SetShuttingDown(false);
}

bool BackgroundJob::IsAsleep() const
{
    // The third field of a thread's status is its state, 'S' while it waits.
    std::ifstream status("/proc/self/task/" + std::to_string(mThreadId) + "/stat");
    std::string line;
    std::getline(status, line);
    // A thread's name stands in parentheses and may contain some itself, so the state is looked
    // for after the last one: "7 (a) b) S 1" counts as asleep.
    const size_t nameEnd = line.rfind(')');
    return mThreadId != 0 && nameEnd != std::string::npos && line.compare(nameEnd, 3, ") S") == 0;
}

bool BackgroundJob::PumpUntilFinished() const
{
    return PumpUntil([this] { return IsFinished(); });
}

} // namespace marrowfen::test
