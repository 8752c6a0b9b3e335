/*
 * Keeps callback timings in a ring inside a shared file mapping. One writer fills a slot and then
 * raises the count, and readers take the count first and then the slots below it.
 */
#include "engine/DCallbackTimes.h"

#include "foundation/DException.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace marrowfen {

struct DCallbackTimes::Ring {
    struct Entry {
        std::atomic<int64_t> start;
        std::atomic<int64_t> length;
    };
    // Counts all callbacks ever added and never wraps to the ring's size; the slot is its
    // remainder by kCapacity.
    std::atomic<uint64_t> count;
    Entry entries[kCapacity];
};

static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "Another process shares the ring, so its atomics must need no lock of ours.");

std::unique_ptr<DCallbackTimes> DCallbackTimes::FromEnvironment()
{
    const char* path = std::getenv(kVariable);
    if (!path || *path == '\0')
        return nullptr;
    return std::make_unique<DCallbackTimes>(path, true);
}

DCallbackTimes::DCallbackTimes(const std::string& path, bool create)
{
    const int file = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0644);
    if (file < 0)
        throw DException("The callback times cannot be opened at " + path + ": " + std::strerror(errno));
    void* memory = MAP_FAILED;
    // A new file is empty and must be given its full length before its pages can be touched. If
    // that fails, memory stays MAP_FAILED and the throw below reports it.
    if (!create || ftruncate(file, sizeof(Ring)) == 0)
        memory = mmap(nullptr, sizeof(Ring), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    // Saved because close may overwrite errno. The mapping outlasts the descriptor.
    const int error = errno;
    close(file);
    if (memory == MAP_FAILED)
        throw DException("The callback times cannot be mapped at " + path + ": " + std::strerror(error));
    mRing = static_cast<Ring*>(memory);
    // Every page is written once here, so that the audio thread never waits for one to be found.
    if (create)
        std::memset(memory, 0, sizeof(Ring));
}

DCallbackTimes::~DCallbackTimes()
{
    munmap(mRing, sizeof(Ring));
}

void DCallbackTimes::Add(int64_t startNanoseconds, int64_t lengthNanoseconds)
{
    const uint64_t count = mRing->count.load(std::memory_order_relaxed);
    Ring::Entry& entry = mRing->entries[count % kCapacity];
    entry.start.store(startNanoseconds, std::memory_order_relaxed);
    entry.length.store(lengthNanoseconds, std::memory_order_relaxed);
    // The release comes last, so a reader that sees the new count also sees the entry.
    mRing->count.store(count + 1, std::memory_order_release);
}

uint64_t DCallbackTimes::Count() const
{
    return mRing->count.load(std::memory_order_acquire);
}

int64_t DCallbackTimes::LongestSince(uint64_t count) const
{
    const uint64_t end = Count();
    // After 70000 callbacks the ring has lost the first 4464, so an older `count` starts there.
    // With nothing new the result is 0.
    const uint64_t kept = end > kCapacity ? end - kCapacity : 0;
    int64_t longest = 0;
    for (uint64_t index = std::max(count, kept); index < end; ++index)
        longest = std::max(longest, mRing->entries[index % kCapacity].length.load(std::memory_order_relaxed));
    return longest;
}

int64_t DCallbackTimes::Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace marrowfen
