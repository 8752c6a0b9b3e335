#include "foundation/TreeLock.h"

#include "foundation/DThread.h"

namespace marrowfen {
namespace {

constexpr int64_t kLongestWaitMicroseconds = 2'000'000;

DNodeVisit* gNewestVisit = nullptr;

/// Guards the list of visits alone, for moments. A visit ends when a handler returns, and the tree lock may be taken
/// by then: the audio thread, which ends the visits of the messages that it handles, must not wait for it.
DLock& VisitsLock()
{
    static DLock& lock = *new DLock("node visits");
    return lock;
}

} // namespace

DLock& TreeLock()
{
    // Never destroyed: nodes with static lifetime still need it at exit.
    static DLock& lock = [&]() -> DLock& {
        auto* made = new DLock("tree");
        made->KeepFromSteadyBlocks();
        return *made;
    }();
    return lock;
}

DNodeVisit::DNodeVisit(const DNode* node) : mNode(node), mThread(pthread_self())
{
    DScopedLock guard(VisitsLock());
    mNext = gNewestVisit;
    gNewestVisit = this;
}

DNodeVisit::~DNodeVisit()
{
    DScopedLock guard(VisitsLock());
    DNodeVisit** link = &gNewestVisit;
    while (*link != this)
        link = &(*link)->mNext;
    *link = mNext;
}

void DNodeVisit::AwaitOthers(const DNode* node)
{
    const int64_t deadline = Microseconds() + kLongestWaitMicroseconds;
    while (IsVisitedByOthers(node) && Microseconds() < deadline)
        DThread::Sleep(1);
}

bool DNodeVisit::IsVisitedByOthers(const DNode* node)
{
    DScopedLock guard(VisitsLock());
    for (const DNodeVisit* visit = gNewestVisit; visit; visit = visit->mNext)
        if (visit->mNode == node && !pthread_equal(visit->mThread, pthread_self()))
            return true;
    return false;
}

} // namespace marrowfen
