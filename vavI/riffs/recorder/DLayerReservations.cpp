/*
 * Queues granted layer numbers under a lock, while a semaphore with a single turn shows whether a
 * request for more is still under way.
 */
#include "riffs/recorder/DLayerReservations.h"

namespace marrowfen {

namespace {

constexpr int64_t kGrantWaitMicroseconds = 1'000'000;
constexpr int64_t kFarewellMicroseconds = 500'000;

} // namespace

DLayerReservations::~DLayerReservations()
{
    Lock(kFarewellMicroseconds);
}

bool DLayerReservations::Lock(int64_t microseconds)
{
    return mTurn.WaitFor(microseconds) == DSemaphore::kSignalled;
}

void DLayerReservations::Unlock()
{
    mTurn.Signal();
}

void DLayerReservations::Push(int64_t layerId)
{
    const DScopedLock lock(mLock);
    mGranted.push_back(layerId);
}

std::optional<int64_t> DLayerReservations::Pop()
{
    const DScopedLock lock(mLock);
    if (mGranted.empty())
        return std::nullopt;
    const int64_t oldest = mGranted.front();
    mGranted.pop_front();
    return oldest;
}

std::optional<int64_t> DLayerReservations::AwaitGrant()
{
    // Getting the turn means that the request that held it has ended, so it goes straight back.
    // After a time-out there is none to give back, and a Signal would let two requests in at once.
    if (Count() == 0 && Lock(kGrantWaitMicroseconds))
        Unlock();
    return Pop();
}

size_t DLayerReservations::Count() const
{
    const DScopedLock lock(mLock);
    return mGranted.size();
}

} // namespace marrowfen
