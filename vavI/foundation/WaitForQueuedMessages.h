#pragma once

#include "foundation/DLooper.h"

namespace marrowfen {

/// Returns once the loop has handled, or dropped, all that it has been sent so far. Not for the loop's own thread.
inline void WaitForQueuedMessages(DLooper& loop, int64_t microseconds = kWaitForever)
{
    const auto reached = std::make_shared<DSemaphore>("queue reached");
    // Signalled when the function is freed, which it also is when it is never run.
    loop.Post([signal = std::shared_ptr<void>(nullptr, [reached](void*) { reached->Signal(); })] {});
    if (microseconds == kWaitForever)
        reached->Wait();
    else
        reached->WaitFor(microseconds);
}

} // namespace marrowfen
