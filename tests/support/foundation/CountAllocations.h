#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

namespace marrowfen::test {

/// How often this thread allocates while it does the work: for what runs on the audio thread.
size_t CountAllocations(const std::function<void()>& work);

/// What this thread takes from the heap and gives back to it while it does the work.
struct HeapUse {
    size_t allocations = 0;
    size_t frees = 0;

    HeapUse& operator+=(const HeapUse& other);
    bool operator==(const HeapUse&) const = default;
};

HeapUse CountHeapUse(const std::function<void()>& work);
void PrintTo(const HeapUse& use, std::ostream* stream);

} // namespace marrowfen::test
