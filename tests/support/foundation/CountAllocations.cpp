#include "support/foundation/CountAllocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t tAllocations = 0;

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// A sanitizer brings its own operator new, which it needs for its checks, and calls this hook.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t)
{
    ++tAllocations;
}

#else

void* operator new(size_t size)
{
    ++tAllocations;
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

#endif

namespace marrowfen::test {

size_t CountAllocations(const std::function<void()>& work)
{
    const size_t before = tAllocations;
    work();
    return tAllocations - before;
}

} // namespace marrowfen::test
