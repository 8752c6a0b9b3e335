#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DNode.h"

namespace marrowfen::test {

/// Long enough for a busy machine under a sanitizer; only a failing test ever waits it out.
inline constexpr int64_t kTestTimeoutMilliseconds = 20'000;

/// Polls until the condition holds. False when the time runs out:
///     ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 2; }));
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, int64_t milliseconds = kTestTimeoutMilliseconds);

/// Waits until the node's looper has handled everything that is queued now. Another thread must be emptying the queue.
[[nodiscard]] bool WaitForQueue(DNode& node);

} // namespace marrowfen::test
