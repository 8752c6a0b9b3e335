/*
 * Keeps running totals of each thread's heap allocations and frees, fed either by the sanitizer's
 * hooks or by replaced operators new and delete. The totals only grow, and a counter subtracts
 * those it saw at its making, which is why nested counters do not disturb each other. Both ways
 * also report each allocation to AudioThreadRules.
 */
#include "support/foundation/AllocationCounter.h"

#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

thread_local size_t threadAllocations = 0;
thread_local size_t threadFrees = 0;

} // namespace

#ifdef FRETGROVE_SANITIZER_OWNS_THE_HEAP

// Replacing operator new would blind some of the sanitizer's checks, so it tells us of its allocations instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));

// The variable is there for its initializer, which installs the hooks during static
// initialization.
[[maybe_unused]] static const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t) {
        ++threadAllocations;
        marrowfen::AudioThreadRules::Check(marrowfen::AudioThreadRules::Breach::Allocation);
    },
    [](const volatile void* memory) {
        if (memory)
            ++threadFrees;
    });

#else

namespace {

void FreeCounted(void* memory)
{
    if (memory)
        ++threadFrees;
    std::free(memory);
}

} // namespace

// The standard library's array and nothrow forms call these.

void* operator new(size_t size, std::align_val_t alignment)
{
    // Counted before the attempt, so an allocation that fails counts too.
    ++threadAllocations;
    marrowfen::AudioThreadRules::Check(marrowfen::AudioThreadRules::Breach::Allocation);
    void* memory = nullptr;
    // posix_memalign refuses an alignment below the size of a pointer, and may give null for 0
    // bytes, so both are raised: with 8-byte pointers, an alignment of 4 becomes 8.
    if (posix_memalign(&memory, std::max(static_cast<size_t>(alignment), sizeof(void*)), std::max<size_t>(size, 1)) !=
        0)
        throw std::bad_alloc();
    return memory;
}

void* operator new(size_t size)
{
    // Counting is left to the aligned form, so that each allocation counts once.
    return operator new (size, std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__});
}

void operator delete(void* memory) noexcept
{
    FreeCounted(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    FreeCounted(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    FreeCounted(memory);
}

#endif

namespace marrowfen::test {

AllocationCounter::AllocationCounter() : mStart(threadAllocations), mFreesStart(threadFrees) {}

size_t AllocationCounter::GetCount() const
{
    return threadAllocations - mStart;
}

size_t AllocationCounter::GetFreeCount() const
{
    return threadFrees - mFreesStart;
}

} // namespace marrowfen::test
