/*
 * Stores a float atomically and sends observers a pooled notice on change; ReadState goes through
 * SetValue, so loading notifies too.
 */
#include "foundation/DFloatNode.h"

#include <cmath>

namespace marrowfen {

void DFloatNode::SetValue(float value)
{
    // False for equal values and for NaN, which compares as neither less nor greater.
    if (!std::islessgreater(value, GetValue()))
        return;
    mValue = value;
    if (!HasObservers())
        return;
    const DMessagePtr notice = mNotices.Take(Path());
    notice->SetSmallFloat(value);
    NotifyObservers(notice);
}

std::unique_ptr<DNode> DFloatNode::Clone() const
{
    return std::make_unique<DFloatNode>(*this);
}

void DFloatNode::WriteState(const DMessagePtr& message)
{
    message->SetFloat(Path(), GetValue());
}

void DFloatNode::ReadState(const DMessagePtr& message)
{
    if (const auto value = message->FindFloat(Path()))
        SetValue(*value);
}

} // namespace marrowfen
