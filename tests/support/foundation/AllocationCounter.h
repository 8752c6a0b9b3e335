#pragma once

#include <cstddef>

namespace marrowfen::test {

/// Counts the allocations that the calling thread makes from the counter's creation on. Counters may be nested; read
/// one on the thread that made it.
class AllocationCounter {
public:
    AllocationCounter();

    size_t GetCount() const;

private:
    size_t mStart;
};

} // namespace marrowfen::test
