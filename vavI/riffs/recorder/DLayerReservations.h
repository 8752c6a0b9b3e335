#pragma once

#include "foundation/DLock.h"
#include "foundation/DSemaphore.h"

#include <atomic>
#include <deque>
#include <optional>

namespace marrowfen {

/// The layer numbers that the collaboration server has granted to one riff, oldest first. Any thread may use it.
class DLayerReservations {
public:
    /// Gives a client that is in the middle of a grant half a second to finish.
    ~DLayerReservations();

    /// The client brackets each request to the server with these. False when the time ran out.
    bool Lock(int64_t microseconds);
    void Unlock();

    void Push(int64_t layerId);
    std::optional<int64_t> Pop();
    /// Pop, but with nothing queued it gives a grant that is on its way a second to arrive.
    std::optional<int64_t> AwaitGrant();
    size_t Count() const;

private:
    DSemaphore mTurn{"Reservation", 1};
    mutable DLock mLock{"reserved layers"};
    std::deque<int64_t> mGranted;
};

} // namespace marrowfen
