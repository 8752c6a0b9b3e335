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

// Prefixes rather than whole components: riffs are named "riff" followed by a number.
bool IsRiffPath(std::string_view path)
{
    return path.starts_with(".app.lb.riff") || path.starts_with(".app.lb.TAPERIFF");
}

} // namespace marrowfen
