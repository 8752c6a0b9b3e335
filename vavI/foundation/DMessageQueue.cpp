/*
 * Adds deliveries to the ring and takes the oldest out, doubling the storage when it is full.
 */
#include "foundation/DMessageQueue.h"

#include <algorithm>

namespace marrowfen {
namespace {

constexpr size_t kFirstCapacity = 1024;

} // namespace

DMessageQueue::DMessageQueue() : mRing(kFirstCapacity) {}

void DMessageQueue::PushBack(Delivery delivery)
{
    if (mSize == mRing.size()) {
        // Brings the oldest to index 0, so that the new slots follow the newest instead of
        // splitting a wrapped queue.
        std::rotate(mRing.begin(), mRing.begin() + static_cast<std::ptrdiff_t>(mFront), mRing.end());
        mFront = 0;
        mRing.resize(2 * mSize);
    }
    mRing[Slot(mSize++)] = std::move(delivery);
}

// The queue must not be empty, or mSize would wrap.
DMessageQueue::Delivery DMessageQueue::PopFront()
{
    Delivery oldest = std::move(mRing[mFront]);
    mFront = Slot(1);
    --mSize;
    return oldest;
}

} // namespace marrowfen
