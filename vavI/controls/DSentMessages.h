#pragma once

#include "foundation/DNode.h"

#include <vector>

namespace marrowfen {

/// What a control has sent to its nodes, each message held until its node has handled it. A node of the engine handles
/// its messages on the audio thread, which must not free them: so the last hold of each is the control's, and lets go
/// on the main thread, at a later send or with the control. What a closed control still holds is let go of at a later
/// send of any control, or a close. Main thread only.
class DSentMessages {
public:
    DSentMessages() = default;
    DSentMessages(const DSentMessages&) = delete;
    DSentMessages& operator=(const DSentMessages&) = delete;
    ~DSentMessages();

    /// Sends as `sender`. A null node is ignored.
    void Send(const DNode& sender, DNode* node, const DMessagePtr& message);

private:
    std::vector<DMessagePtr> mHeld;
};

} // namespace marrowfen
