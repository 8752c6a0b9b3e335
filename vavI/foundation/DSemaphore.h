#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace marrowfen {

/// A wake-up signal. At most one signal is pending, so any number of them before a wait wake it once.
class DSemaphore {
public:
    static constexpr int kSignalled = 0;
    static constexpr int kTimedOut = 1;
    static constexpr int kFailed = -1;

    explicit DSemaphore(std::string name, int32_t initialCount = 0);
    DSemaphore(const DSemaphore&) = delete;
    DSemaphore& operator=(const DSemaphore&) = delete;
    ~DSemaphore();

    const std::string& Name() const { return mName; }

    /// kSignalled or kFailed.
    int Wait();
    /// kSignalled, kTimedOut or kFailed.
    int WaitFor(int64_t microseconds);

    /// Never blocks or allocates. kFailed as soon as a signal finds one pending, else kSignalled.
    int Signal(int32_t count = 1);

private:
    int FinishWait(int status);

    std::string mName;
    sem_t mSemaphore;
    std::atomic<bool> mPending;
};

} // namespace marrowfen
