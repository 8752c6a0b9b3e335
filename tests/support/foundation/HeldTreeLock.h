#pragma once

#include <atomic>
#include <thread>

namespace marrowfen::test {

/// Holds the tree lock on a thread of its own, as a main thread busy with a message does, from its making until it is
/// let go. The hold is bounded, so that a thread that waits for the lock meanwhile fails its test rather than hangs it.
class HeldTreeLock {
public:
    /// Returns once the lock is held.
    HeldTreeLock();
    HeldTreeLock(const HeldTreeLock&) = delete;
    HeldTreeLock& operator=(const HeldTreeLock&) = delete;
    ~HeldTreeLock() { LetGo(); }

    void LetGo();
    /// Whether the hold ran out before it was let go, as it does while the thread that should let it go waits for it.
    bool RanOut() const { return mRanOut; }

private:
    std::atomic<bool> mHeld = false;
    std::atomic<bool> mLetGo = false;
    std::atomic<bool> mRanOut = false;
    std::thread mHolder;
};

} // namespace marrowfen::test
