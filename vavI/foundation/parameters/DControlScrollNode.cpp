/*
 * Keeps the two fractions of a scroll axis and tells observers when either changes. Both setters,
 * and ReadState through them, end in Change; its notice carries both fractions, and only its kind
 * tells which one moved.
 */
#include "foundation/parameters/DControlScrollNode.h"

#include <cmath>

namespace marrowfen {

DControlScrollNode::DControlScrollNode(std::string_view name) : DControlNode(name, "DControlScrollNode", false) {}

void DControlScrollNode::SetPosition(float position)
{
    Change(mPosition, position, kMsgScrollPosition);
}

void DControlScrollNode::SetSize(float size)
{
    Change(mSize, size, kMsgScrollSize);
}

void DControlScrollNode::Change(std::atomic<float>& field, float value, int32_t what)
{
    // The order matters: NaN equals nothing, itself included, so it must be stopped before the
    // comparison, and the exchange comes before the observer test so that the value is stored even
    // when nobody listens.
    if (IsDisabled() || std::isnan(value) || field.exchange(value) == value || !HasObservers())
        return;
    const DMessagePtr notice = MakeMessage(what);
    WriteValue(*notice);
    NotifyObservers(notice);
}

void DControlScrollNode::WriteValue(DMessage& message) const
{
    message.SetFloat(Path() + kSuffixPosition, mPosition);
    message.SetFloat(Path() + kSuffixSize, mSize);
}

void DControlScrollNode::WriteState(const DMessagePtr& message)
{
    DNode::WriteState(message);
    WriteValue(*message);
}

void DControlScrollNode::ReadState(const DMessagePtr& message)
{
    if (IsDisabled())
        return;
    DNode::ReadState(message);
    if (const auto position = message->FindFloat(Path() + kSuffixPosition))
        SetPosition(*position);
    if (const auto size = message->FindFloat(Path() + kSuffixSize))
        SetSize(*size);
}

} // namespace marrowfen
