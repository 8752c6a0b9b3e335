#include "foundation/parameters/ActiveRiffBridge.h"

#include <atomic>

namespace marrowfen {

namespace {

std::atomic<DNode*> activeBridge{nullptr};

} // namespace

DNode* ActiveRiffBridge()
{
    return activeBridge;
}

void SetActiveRiffBridge(DNode* bridge)
{
    activeBridge = bridge;
}

} // namespace marrowfen
