#pragma once

#include "foundation/DMessage.h"
#include "foundation/DNodeRef.h"

namespace marrowfen {

class DRiffBay;

/// A second base for a view that follows the song's current riff. The view calls Attach once it is in its window, and
/// passes on its own TargetRemoved and TargetValueChanged.
class DCurrentRiffWatcher {
public:
    virtual ~DCurrentRiffWatcher() = default;

    virtual void TargetRemoved(DNode* node);
    virtual void TargetValueChanged(const DMessagePtr& notice);

    /// Has the owner observe the switcher's alias for as long as it lives, and reports the riff that is current now.
    virtual void Attach(DNode* owner);

    /// The watcher never passes null: while there is no current riff, the owner keeps the one that it had.
    virtual void CurrentRiffChanged(DRiffBay* /*riff*/) {}

private:
    DNodeRef mRiffAlias;
};

} // namespace marrowfen
