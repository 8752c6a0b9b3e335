/*
 * Stores an integer atomically and announces changes, including those that ReadState loads.
 */
#include "foundation/DIntNode.h"

namespace marrowfen {

void DIntNode::SetValue(int64_t value)
{
    // The exchange stores and compares in one step, so of two threads setting the same new value
    // only one notifies.
    if (mValue.exchange(value) == value || !HasObservers())
        return;
    const DMessagePtr notice = mNotices.Take(Path());
    notice->SetSmallInt64(value);
    NotifyObservers(notice);
}

std::unique_ptr<DNode> DIntNode::Clone() const
{
    return std::make_unique<DIntNode>(*this);
}

void DIntNode::WriteState(const DMessagePtr& message)
{
    message->SetInt64(Path(), Value());
}

void DIntNode::ReadState(const DMessagePtr& message)
{
    if (const auto value = message->FindInt64(Path()))
        SetValue(*value);
}

} // namespace marrowfen
