#include "foundation/AudioMessageReleases.h"

#include <array>
#include <atomic>
#include <mutex>

namespace marrowfen::AudioMessageReleases {
namespace {

/// The audio thread adds at the end and one other thread at a time frees from the front, so each end has one writer.
/// What is left at exit is never freed: its messages may hold what other statics have destroyed by then.
std::array<DMessagePtr, kCapacity>& gRing = *new std::array<DMessagePtr, kCapacity>;
std::atomic<size_t> gAdded = 0;
std::atomic<size_t> gFreed = 0;
std::mutex gFreeing;

} // namespace

void Release(DMessagePtr& message)
{
    // Only a hold that is the last one can free the message, and no other thread can make a new one from it.
    if (message.use_count() != 1)
        return message.reset();
    const size_t added = gAdded.load(std::memory_order_relaxed);
    if (added - gFreed.load(std::memory_order_acquire) == kCapacity)
        return message.reset();
    gRing[added % kCapacity] = std::move(message);
    gAdded.store(added + 1, std::memory_order_release);
}

void FreeKept()
{
    const std::unique_lock freeing(gFreeing, std::try_to_lock);
    if (!freeing)
        return;
    const size_t added = gAdded.load(std::memory_order_acquire);
    size_t freed = gFreed.load(std::memory_order_relaxed);
    for (; freed != added; ++freed)
        gRing[freed % kCapacity].reset();
    gFreed.store(freed, std::memory_order_release);
}

size_t KeptCount()
{
    return gAdded.load(std::memory_order_acquire) - gFreed.load(std::memory_order_acquire);
}

} // namespace marrowfen::AudioMessageReleases
