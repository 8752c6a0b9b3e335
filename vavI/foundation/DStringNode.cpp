#include "foundation/DStringNode.h"

namespace marrowfen {

std::string DStringNode::Value() const
{
    DScopedLock guard(mValueLock);
    return mValue;
}

bool DStringNode::Equals(std::string_view text) const
{
    DScopedLock guard(mValueLock);
    return mValue == text;
}

void DStringNode::SetValue(std::string_view value)
{
    {
        DScopedLock guard(mValueLock);
        if (mValue == value)
            return;
        mValue = value;
    }
    if (!HasObservers())
        return;
    const DMessagePtr notice = mNotices.Take(Path());
    notice->SetSmallString(value);
    NotifyObservers(notice);
}

std::unique_ptr<DNode> DStringNode::Clone() const
{
    return std::make_unique<DStringNode>(*this);
}

void DStringNode::WriteState(const DMessagePtr& message)
{
    message->SetString(Path(), Value());
}

void DStringNode::ReadState(const DMessagePtr& message)
{
    if (const std::string* value = message->PeekString(Path()))
        SetValue(*value);
}

} // namespace marrowfen
