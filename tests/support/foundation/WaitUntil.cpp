/*
 * Waits by polling with short sleeps. The condition is tested before the clock, so it runs at
 * least once, even with a time of 0.
 */
#include "WaitUntil.h"

#include "foundation/DThread.h"

namespace marrowfen::test {

bool WaitUntil(const std::function<bool()>& condition, int64_t milliseconds)
{
    const int64_t deadline = Microseconds() + milliseconds * 1000;
    while (!condition()) {
        if (Microseconds() > deadline)
            return false;
        DThread::Sleep(1);
    }
    return true;
}

bool WaitForQueue(DNode& node)
{
    // Shared with the posted function, which may still run after the wait has timed out and this
    // call has returned.
    const auto reached = std::make_shared<std::atomic<bool>>(false);
    node.Post([reached] { *reached = true; });
    return WaitUntil([&] { return reached->load(); });
}

} // namespace marrowfen::test
