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

/// A notice to the sender's observers, or a message to a target.
struct Kept {
    DNodeRef sender;
    DNodeRef target;
    DMessagePtr message;

    bool IsNotice() const { return !target.Address(); }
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

bool Keep(const DNode& sender, const DNode* target, const DMessagePtr& message)
{
    const RingGuard guard;
    if (gCount == kCapacity)
        return false;
    gRing[(gFirst + gCount) % kCapacity] = {DNodeRef(&sender), DNodeRef(target), message};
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

/// False when the tree lock was held and `mayWait` is not given. A message whose sender is gone goes from its target's
/// side; one whose target is gone, or a notice whose sender is, has nobody left to hear it.
bool Send(const Kept& kept, bool mayWait)
{
    if (kept.IsNotice()) {
        const DNode* sender = kept.sender.Get();
        if (sender && mayWait)
            sender->NotifyObservers(kept.message);
        return !sender || mayWait || sender->TryNotifyObservers(kept.message);
    }
    DNode* target = kept.target.Get();
    if (!target)
        return true;
    const DNode* sender = kept.sender.Get();
    const DNode& from = sender ? *sender : *target;
    if (mayWait)
        from.SendMessage(target, kept.message);
    return mayWait || from.TrySendMessage(target, kept.message);
}

/// Sends what is kept in order; without `mayWait`, up to the first that finds the tree lock held. False when another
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
        if (!Send(*first, mayWait))
            break;
        DropFirst();
    }
    return true;
}

/// For a notice, the target is null.
bool SendOrKeepFrom(const DNode& sender, DNode* target, const DMessagePtr& message)
{
    if (tSending)
        return false;
    if (!DAudioTurn::IsActive() || DOfflineRender::IsActive()) {
        SendKeptFirst();
        return false;
    }
    if (gCount == 0 && Send({DNodeRef(&sender), DNodeRef(target), message}, /*mayWait=*/false))
        return true;
    if (Keep(sender, target, message))
        return true;
    // Only a main thread that holds the lock for a long time fills it; the order matters more than the wait then.
    // A thread that is sending them already, this one too, keeps its place in the order.
    SendKept(/*mayWait=*/true);
    return false;
}

} // namespace

bool SendOrKeep(const DNode& sender, const DMessagePtr& notice)
{
    return SendOrKeepFrom(sender, nullptr, notice);
}

bool SendOrKeep(const DNode& sender, DNode& target, const DMessagePtr& message)
{
    return SendOrKeepFrom(sender, &target, message);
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
