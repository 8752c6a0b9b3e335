#include "foundation/DSemaphore.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "foundation/DException.h"
#include "foundation/DThread.h"

namespace marrowfen {
namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;

timespec DeadlineAfter(int64_t microseconds)
{
    const int64_t now = Microseconds();
    const int64_t deadline = now + std::clamp<int64_t>(microseconds, 0, kWaitForever - now);
    return {deadline / kMicrosecondsPerSecond, deadline % kMicrosecondsPerSecond * kNanosecondsPerMicrosecond};
}

} // namespace

DSemaphore::DSemaphore(std::string name, int32_t initialCount) : mName(std::move(name)), mPending(initialCount > 0)
{
    if (sem_init(&mSemaphore, 0, initialCount > 0 ? 1 : 0) != 0)
        throw DException("MPCreateSemaphore failed");
}

DSemaphore::~DSemaphore()
{
    sem_destroy(&mSemaphore);
}

int DSemaphore::Wait()
{
    int status = 0;
    do
        status = sem_wait(&mSemaphore);
    while (status != 0 && errno == EINTR);
    return FinishWait(status);
}

int DSemaphore::WaitFor(int64_t microseconds)
{
    const timespec deadline = DeadlineAfter(microseconds);
    int status = 0;
    do
        status = sem_clockwait(&mSemaphore, CLOCK_MONOTONIC, &deadline);
    while (status != 0 && errno == EINTR);
    return FinishWait(status);
}

int DSemaphore::FinishWait(int status)
{
    if (status != 0)
        return errno == ETIMEDOUT ? kTimedOut : kFailed;
    // An exchange and not a store: it lets the waiter see the work of those whose signal was merged into this one.
    mPending.exchange(false);
    return kSignalled;
}

int DSemaphore::Signal(int32_t count)
{
    for (int32_t sent = 0; sent < count; ++sent)
        if (mPending.exchange(true) || sem_post(&mSemaphore) != 0)
            return kFailed;
    return kSignalled;
}

} // namespace marrowfen
