/*
 * Links nodes to the nodes that observe them and passes notices along those links. Each link is
 * recorded at both ends, in the target's observer list and in the observer's target list, and both
 * change under one hold of the tree lock. Hooks and direct deliveries run after that lock is
 * released, so they may change the links themselves; the loops that call them look at the lists
 * afresh each round.
 */
#include "foundation/DNode.h"

#include <algorithm>
#include <optional>

#include "foundation/AudioNoticeOutbox.h"
#include "foundation/DLooper.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"

namespace marrowfen {

void DNode::AddObserver(DNode* observer)
{
    if (!observer || IsDetaching())
        return;
    // Taken before the tree lock and held until ObserverAdded returns.
    DScopedLock looperGuard(GetLock());
    {
        DScopedLock guard(TreeLock());
        for (const ObserverLink& link : mObservers)
            if (link.node == observer)
                return;
        // Serials start at 1, so the 0 that Notify begins with means that no observer has been
        // reached yet.
        mObservers.push_back({observer, ++mLastObserverSerial});
        observer->mTargets.push_back(this);
        mHasObservers = true;
    }
    ObserverAdded(observer);
}

void DNode::RemoveObserver(DNode* observer)
{
    if (!observer)
        return;
    {
        DScopedLock guard(TreeLock());
        UnlinkObserver(observer);
    }
    ObserverRemoved(observer);
}

void DNode::RemoveTarget(DNode* target, bool notify)
{
    if (!target)
        return;
    bool running = false;
    {
        DScopedLock guard(TreeLock());
        // A target that is not listed here has already lost the link at both ends.
        if (std::find(mTargets.begin(), mTargets.end(), target) != mTargets.end())
            target->UnlinkObserver(this);
        const DLooper* looper = LooperFor(*this);
        running = looper && looper->IsRunning();
    }
    // Queued, the hook runs in turn with this node's other messages; without a running looper it
    // is called before RemoveTarget returns.
    if (notify && running)
        SendMessage(this, MakeMessage(kMsgTargetRemoved, {{kKeyTarget, target}}));
    else if (notify)
        TargetRemoved(target);
}

void DNode::UnlinkObserver(DNode* observer)
{
    if (std::erase_if(mObservers, [&](const ObserverLink& link) { return link.node == observer; }) > 0)
        std::erase(observer->mTargets, this);
    mHasObservers = !mObservers.empty();
}

void DNode::DetachObservers(bool notify)
{
    // RemoveTarget takes the link out of mObservers, so each round finds a shorter list unless a
    // hook adds to it. The hook may also destroy this node, which is why stillThere is tested
    // before the list is read again.
    for (;;) {
        std::optional<DNodeVisit> visit;
        DNode* observer = nullptr;
        {
            DScopedLock guard(TreeLock());
            if (mObservers.empty())
                return;
            observer = mObservers.back().node;
            visit.emplace(observer);
        }
        const DNodeRef stillThere(this);
        observer->RemoveTarget(this, notify);
        if (!stillThere)
            return;
    }
}

void DNode::DetachTargets()
{
    for (;;) {
        std::optional<DNodeVisit> visit;
        DNode* target = nullptr;
        {
            DScopedLock guard(TreeLock());
            if (mTargets.empty())
                return;
            target = mTargets.back();
            visit.emplace(target);
        }
        target->RemoveObserver(this);
    }
}

std::vector<DNode*> DNode::Observers() const
{
    DScopedLock guard(TreeLock());
    std::vector<DNode*> observers;
    for (const ObserverLink& link : mObservers)
        observers.push_back(link.node);
    return observers;
}

std::vector<DNode*> DNode::Targets() const
{
    DScopedLock guard(TreeLock());
    return mTargets;
}

bool DNode::HasObserversThatHear() const
{
    // With a looper of its own, this node gives LooperFor a fallback for every observer, so the
    // lock and the walk are needed only without one.
    if (!HasObservers() || Looper())
        return HasObservers();
    DScopedLock guard(TreeLock());
    return std::ranges::any_of(mObservers, [this](const ObserverLink& link) { return LooperFor(*link.node); });
}

void DNode::NotifyObservers(const DMessagePtr& message) const
{
    Notify(message, true);
}

bool DNode::TryNotifyObservers(const DMessagePtr& message) const
{
    return Notify(message, false);
}

// Queueing happens under the tree lock. An observer whose looper is not running is called with the lock released, and
// may change the list or destroy this node, so the walk then starts again after the last serial that it reached. Only
// the first hold may be refused: the walks after it are for loopers that are not running, where nothing is live.
bool DNode::Notify(const DMessagePtr& message, bool mayWait) const
{
    if (!HasObservers())
        return true;
    if (mayWait && AudioNoticeOutbox::SendOrKeep(*this, message))
        return true;
    const DNodeRef stillThere(this);
    uint64_t reached = 0;
    std::optional<uint64_t> newest;

    while (stillThere) {
        std::optional<DNodeVisit> visit;
        DNode* unqueued = nullptr;
        {
            if (!newest && !mayWait) {
                if (!TreeLock().TryLock())
                    return false;
            } else {
                TreeLock().Lock();
            }
            const ScopeGuard unlock([] { TreeLock().Unlock(); });
            // Fixed at the first hold, so observers added during the walk don't get this notice.
            // With serials 1, 2 and 3, where 2 has a looper that isn't running: 1 is queued and 2
            // is called unlocked. If that call adds serial 4, the next walk skips 1 and 2, queues
            // 3 and passes over 4.
            newest = newest.value_or(mLastObserverSerial);
            for (const ObserverLink& link : mObservers) {
                if (link.serial <= reached || link.serial > *newest)
                    continue;
                reached = link.serial;
                DLooper* looper = LooperFor(*link.node);
                // An observer without any looper is passed over, and the notice is lost to it.
                if (looper && (IsHandledHere(*link.node) || !looper->TryQueue(link.node, message))) {
                    unqueued = link.node;
                    break;
                }
            }
            if (!unqueued)
                return true;
            visit.emplace(unqueued);
        }
        unqueued->Deliver(message);
    }
    return true;
}

} // namespace marrowfen
