#pragma once

#include <atomic>

namespace marrowfen {

/// The length of the blocks that a request asks for: a reference to the count that the driver keeps, rather than a
/// copy of it. So when a driver's blocks change length, every request already asks for the new one, and the tree's
/// requests need not be passed again.
class DBlockFrames {
public:
    /// Asks for nothing.
    DBlockFrames() : mFrames(&kNone) {}
    /// The count must outlive every request made with it.
    explicit DBlockFrames(const std::atomic<int>& frames) : mFrames(&frames) {}
    explicit DBlockFrames(const std::atomic<int>&&) = delete;

    int Frames() const { return mFrames->load(std::memory_order_relaxed); }
    /// Whether both read the same count.
    bool operator==(const DBlockFrames&) const = default;

private:
    static inline const std::atomic<int> kNone{0};

    const std::atomic<int>* mFrames;
};

} // namespace marrowfen
