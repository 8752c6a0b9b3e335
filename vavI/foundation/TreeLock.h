#pragma once

#include "foundation/DLock.h"

// The inner workings that DNode and DLooper share; nothing else includes this.

namespace marrowfen {

class DNode;

/// Guards every link between nodes and every message queue. Links cross from one looper to another, so no looper's own
/// lock could cover them; and with one lock, finding an observer and queueing its notice is a single step that the
/// observer's death cannot split. It is held for moments only, and never while a hook or a handler runs.
DLock& TreeLock();

/// Says, for its life, that this thread is running code of a node, so that another thread that takes the node apart
/// can wait for it.
class DNodeVisit {
public:
    /// Make it under the same hold of the tree lock in which the node was found.
    explicit DNodeVisit(const DNode* node);
    DNodeVisit(const DNodeVisit&) = delete;
    DNodeVisit& operator=(const DNodeVisit&) = delete;
    ~DNodeVisit();

    /// Waits until no other thread is visiting the node. The wait is bounded, as the visitor may be waiting for us.
    static void AwaitOthers(const DNode* node);

private:
    static bool IsVisitedByOthers(const DNode* node);

    const DNode* mNode;
    pthread_t mThread;
    DNodeVisit* mNext;
};

} // namespace marrowfen
