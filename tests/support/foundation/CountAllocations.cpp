/*
 * Runs the work between the making and the reading of an AllocationCounter. The totals are per
 * thread, so what other threads allocate or free for the work is left out.
 */
#include "support/foundation/CountAllocations.h"

#include "support/foundation/AllocationCounter.h"

namespace marrowfen::test {

size_t CountAllocations(const std::function<void()>& work)
{
    const AllocationCounter allocations;
    work();
    return allocations.GetCount();
}

HeapUse& HeapUse::operator+=(const HeapUse& other)
{
    allocations += other.allocations;
    frees += other.frees;
    return *this;
}

HeapUse CountHeapUse(const std::function<void()>& work)
{
    const AllocationCounter counter;
    work();
    return {counter.GetCount(), counter.GetFreeCount()};
}

void PrintTo(const HeapUse& use, std::ostream* stream)
{
    *stream << use.allocations << " allocations and " << use.frees << " frees";
}

} // namespace marrowfen::test
