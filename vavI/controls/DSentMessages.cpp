#include "controls/DSentMessages.h"

#include <algorithm>

namespace marrowfen {

void DSentMessages::Send(const DNode& sender, DNode* node, const DMessagePtr& message)
{
    if (!node || !message)
        return;
    // Only a message that nobody else holds any more is let go of, so the audio thread never holds the last of one.
    std::erase_if(mHeld, [](const DMessagePtr& held) { return held.use_count() == 1; });
    // A control may send one message of its own again and again.
    if (std::ranges::find(mHeld, message) == mHeld.end())
        mHeld.push_back(message);
    sender.SendMessage(node, message);
}

} // namespace marrowfen
