/*
 * Turns messages into changes of a number parameter and writes its value back into messages.
 * Incoming values and normals go through Self() to the derived class's SetValue and SetNormal,
 * while outgoing values come straight from the atomic. WriteValue and FindValue must agree on the
 * field type, since what one writes the other has to find.
 */
#include "foundation/parameters/DControlNumberNode.h"

#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlIntNode.h"

#include <type_traits>

namespace marrowfen {

template <typename Derived, typename Value>
DControlNumberNode<Derived, Value>::DControlNumberNode(std::string_view name, std::string_view typeName, bool usePool,
                                                       Value minimum, Value maximum, Value value)
    : DControlNode(name, typeName, usePool), mMinimum(minimum), mMaximum(maximum), mValue(value)
{
}

// Atomics cannot be copied, so each is loaded by itself. The normal is taken over as it stands,
// without mapping the value again.
template <typename Derived, typename Value>
DControlNumberNode<Derived, Value>::DControlNumberNode(const DControlNumberNode& other)
    : DControlNode(other),
      mMinimum(other.GetMinimum()),
      mMaximum(other.GetMaximum()),
      mScale(other.mScale.load()),
      mInverted(other.mInverted.load()),
      mToNormal(other.mToNormal.load()),
      mToValue(other.mToValue.load()),
      mValue(other.GetValue()),
      mNormal(other.GetNormal())
{
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::SetScale(ParameterScale scale, bool inverted)
{
    // Stored before the normal is worked out, as Base() and Range() depend on the inversion: for 0
    // to 10 inverted they give 10 and -10. The value itself stays.
    mScale = scale;
    mInverted = inverted;
    mNormal = Self().ValueToNormal(mValue);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::SetScale(ToNormal toNormal, ToValue toValue)
{
    // Both functions go in before the scale, so a thread that sees Callbacks finds them set. The
    // call below also clears any inversion.
    mToNormal = toNormal;
    mToValue = toValue;
    SetScale(ParameterScale::Callbacks);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgSetNormal:
        if (const auto normal = message->FindNormal(Path()))
            Self().SetNormal(*normal);
        break;
    case kMsgUserChangeEnded:
        FinishEdit(message);
        break;
    default:
        DControlNode::Handle(message);
    }
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::SetEnabled(bool enabled)
{
    SetOwnEnabled(enabled);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::WriteValue(DMessage& message) const
{
    if constexpr (std::is_same_v<Value, float>)
        message.SetFloat(Path(), mValue);
    else
        message.SetInt64(Path(), mValue);
}

template <typename Derived, typename Value>
std::optional<Value> DControlNumberNode<Derived, Value>::FindValue(const DMessage& message, std::string_view key)
{
    if constexpr (std::is_same_v<Value, float>)
        return message.FindFloat(key);
    else
        return message.FindInt64(key);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::WriteMeta(const DMessagePtr& message)
{
    WriteValue(*message);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::ReadMeta(const DMessagePtr& message)
{
    if (const auto value = FindValue(*message, Path()))
        Self().SetValue(*value);
}

template <typename Derived, typename Value>
void DControlNumberNode<Derived, Value>::ReadState(const DMessagePtr& message)
{
    // ReadStateEvenIfDisabled lifts the flag around this call to get past the test.
    if (IsDisabled())
        return;
    DNode::ReadState(message);
    // The value wins; a normal counts only when the message has no value of this type.
    if (const auto value = FindValue(*message, Path()))
        Self().SetValue(*value);
    else if (const auto normal = message->FindNormal(Path()))
        Self().SetNormal(*normal);
}

// The definitions above are visible only in this file, so another pair of types needs its own line
// here.
template class DControlNumberNode<DControlFloatNode, float>;
template class DControlNumberNode<DControlIntNode, int64_t>;

} // namespace marrowfen
