#include "HeldTreeLock.h"

#include "foundation/TreeLock.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen::test {

namespace {

/// Longer than any block, and far shorter than a test's timeout.
constexpr int64_t kLongestHoldMilliseconds = 5'000;

} // namespace

HeldTreeLock::HeldTreeLock()
    : mHolder([this] {
          const DScopedLock hold(TreeLock());
          mHeld = true;
          mRanOut = !WaitUntil([this] { return mLetGo.load(); }, kLongestHoldMilliseconds);
      })
{
    while (!mHeld)
        std::this_thread::yield();
}

void HeldTreeLock::LetGo()
{
    mLetGo = true;
    if (mHolder.joinable())
        mHolder.join();
}

} // namespace marrowfen::test
