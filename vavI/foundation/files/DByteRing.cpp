#include "foundation/files/DByteRing.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace marrowfen {

namespace {

// Every riff keeps two dozen takes ready, and most are never recorded. The heap would hand out pages that are
// resident already, and with huge pages one ring's first byte would bring in its neighbours.
char* MapUntouched(int64_t size)
{
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    madvise(bytes, size, MADV_NOHUGEPAGE);
    return static_cast<char*>(bytes);
}

} // namespace

DByteRing::DByteRing(int64_t capacity) : mCapacity(capacity), mBytes(MapUntouched(capacity)) {}

DByteRing::~DByteRing()
{
    munmap(mBytes, mCapacity);
}

void DByteRing::Push(const char* source, int64_t count)
{
    const std::span<char> run = FreeRun();
    const int64_t first = std::min<int64_t>(count, run.size());
    std::memcpy(run.data(), source, first);
    std::memcpy(mBytes, source + first, count - first);
    Extend(count);
}

void DByteRing::Pop(char* destination, int64_t count)
{
    const std::span<char> run = UsedRun();
    const int64_t first = std::min<int64_t>(count, run.size());
    std::memcpy(destination, run.data(), first);
    std::memcpy(destination + first, mBytes, count - first);
    Discard(count);
}

std::span<char> DByteRing::FreeRun() const
{
    const int64_t end = (mStart + mUsed) % mCapacity;
    return {mBytes + end, static_cast<size_t>(std::min(Free(), mCapacity - end))};
}

std::span<char> DByteRing::UsedRun() const
{
    return {mBytes + mStart, static_cast<size_t>(std::min(mUsed, mCapacity - mStart))};
}

void DByteRing::Discard(int64_t count)
{
    mStart = (mStart + count) % mCapacity;
    mUsed -= count;
}

} // namespace marrowfen
