#include "foundation/AudioNoticeOutbox.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DNode.h"
#include "foundation/DNodeRef.h"
#include "foundation/ScopeGuard.h"

#include <array>
#include <atomic>
#include <optional>
#include <thread>

namespace marrowfen::AudioNoticeOutbox {
namespace {

struct Kept {
    DNodeRef sender;
    DMessagePtr notice;
};

/// Held for a copy in or out, never while a notice is sent, so that a sender waits for nanoseconds at most.
class RingGuard {
public:
    RingGuard()
    {
        while (sHeld.test_and_set(std::memory_order_acquire)) {
        }
    }
    RingGuard(const RingGuard&) = delete;
    RingGuard& operator=(const RingGuard&) = delete;
    ~RingGuard() { sHeld.clear(std::memory_order_release); }

private:
    static inline std::atomic_flag sHeld;
};

std::array<Kept, kCapacity> gRing;
size_t gFirst = 0;
std::atomic<size_t> gCount = 0;
/// One thread at a time sends what is kept, so that two cannot send the same notice or overtake each other.
std::atomic<bool> gSending = false;
/// Whether this thread is sending what is kept: what it sends meanwhile, those too, goes straight out.
thread_local bool tSending = false;

bool Keep(const DNode& sender, const DMessagePtr& notice)
{
    const RingGuard guard;
    if (gCount == kCapacity)
        return false;
    gRing[(gFirst + gCount) % kCapacity] = {DNodeRef(&sender), notice};
    ++gCount;
    return true;
}

std::optional<Kept> First()
{
    const RingGuard guard;
    if (gCount == 0)
        return std::nullopt;
    return gRing[gFirst];
}

void DropFirst()
{
    Kept dropped;
    const RingGuard guard;
    dropped = std::move(gRing[gFirst]);
    gFirst = (gFirst + 1) % kCapacity;
    --gCount;
}

/// Sends kept notices in order; without `mayWait`, up to the first that finds the tree lock held. False when another
/// thread is sending them.
bool SendKept(bool mayWait)
{
    if (gSending.exchange(true))
        return false;
    tSending = true;
    const ScopeGuard done([] {
        tSending = false;
        gSending = false;
    });
    while (const std::optional<Kept> first = First()) {
        if (const DNode* sender = first->sender.Get()) {
            if (!mayWait && !sender->TryNotifyObservers(first->notice))
                break;
            if (mayWait)
                sender->NotifyObservers(first->notice);
        }
        DropFirst();
    }
    return true;
}

} // namespace

bool SendOrKeep(const DNode& sender, const DMessagePtr& notice)
{
    if (tSending)
        return false;
    if (!DAudioTurn::IsActive() || DOfflineRender::IsActive()) {
        SendKeptFirst();
        return false;
    }
    if (gCount == 0 && sender.TryNotifyObservers(notice))
        return true;
    if (Keep(sender, notice))
        return true;
    // Only a main thread that holds the lock for a long time fills it; the order matters more than the wait then.
    // A thread that is sending them already, this one too, keeps its place in the order.
    SendKept(/*mayWait=*/true);
    return false;
}

void SendKeptFirst()
{
    if (gCount > 0 && !tSending)
        SendKept(/*mayWait=*/true);
}

void SendWhileTreeIsFree()
{
    if (gCount > 0)
        SendKept(/*mayWait=*/false);
}

void SendAll()
{
    while (gCount > 0 && !SendKept(/*mayWait=*/true))
        std::this_thread::yield();
}

size_t KeptCount()
{
    return gCount;
}

} // namespace marrowfen::AudioNoticeOutbox
