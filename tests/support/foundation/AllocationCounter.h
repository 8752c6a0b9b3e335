#pragma once

#include <cstddef>

namespace marrowfen::test {

/// Counts the allocations, and the frees, that the calling thread makes from the counter's creation on. Counters may be
/// nested; read one on the thread that made it.
class AllocationCounter {
public:
    AllocationCounter();

    size_t GetCount() const;
    size_t GetFreeCount() const;

private:
    size_t mStart;
    size_t mFreesStart;
};

} // namespace marrowfen::test
