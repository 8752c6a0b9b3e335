#include "controls/DSentMessages.h"

#include <algorithm>
#include <iterator>

namespace marrowfen {

namespace {

/// What closed controls held that a node had yet to handle.
std::vector<DMessagePtr>& LeftByClosedControls()
{
    static std::vector<DMessagePtr> left;
    return left;
}

/// Only a message that nobody else holds any more is let go of, so the audio thread never holds the last of one.
void LetGoOfHandled(std::vector<DMessagePtr>& held)
{
    std::erase_if(held, [](const DMessagePtr& message) { return message.use_count() == 1; });
}

} // namespace

DSentMessages::~DSentMessages()
{
    LetGoOfHandled(mHeld);
    std::vector<DMessagePtr>& left = LeftByClosedControls();
    LetGoOfHandled(left);
    std::ranges::move(mHeld, std::back_inserter(left));
}

void DSentMessages::Send(const DNode& sender, DNode* node, const DMessagePtr& message)
{
    if (!node || !message)
        return;
    LetGoOfHandled(mHeld);
    LetGoOfHandled(LeftByClosedControls());
    // A control may send one message of its own again and again.
    if (std::ranges::find(mHeld, message) == mHeld.end())
        mHeld.push_back(message);
    sender.SendMessage(node, message);
}

} // namespace marrowfen
