#include "support/foundation/CountAllocations.h"

#include "support/foundation/AllocationCounter.h"

namespace marrowfen::test {

size_t CountAllocations(const std::function<void()>& work)
{
    const AllocationCounter allocations;
    work();
    return allocations.GetCount();
}

} // namespace marrowfen::test
