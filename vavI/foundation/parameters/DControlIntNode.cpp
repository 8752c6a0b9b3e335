/*
 * Holds a whole-number parameter as a value and a normal. The setters decide whether a change
 * counts, and Accept then stores the pair and sends it, or drops it when the value lies outside
 * the accepted limits. Those limits are separate from the knob's range, which only shapes the
 * mapping between value and normal.
 */
#include "foundation/parameters/DControlIntNode.h"

#include <cmath>

namespace marrowfen {

namespace {

constexpr float kTolerance = 0.03f;

} // namespace

DControlIntNode::DControlIntNode(std::string_view name, int64_t minimum, int64_t maximum, int64_t value,
                                 std::string units, bool usePool)
    : DControlNumberNode(name, "DCIN", usePool, minimum, maximum, value), mUnits(std::move(units))
{
    mNormal = ValueToNormal(value);
}

void DControlIntNode::SetValue(int64_t value)
{
    if (!IsDisabled())
        SetValueEvenIfDisabled(value);
}

void DControlIntNode::SetValueEvenIfDisabled(int64_t value)
{
    // Compared exactly, without a tolerance. An unchanged value still goes through while a notice
    // is owed.
    if (value != mValue || OwesNotice())
        Accept(value, ValueToNormal(value));
}

void DControlIntNode::SetNormal(float normal)
{
    // The normal is kept as given, not recomputed from the truncated value: on a linear range of 0
    // to 10, 0.55 stores the value 5 and the normal 0.55, so the knob does not jump back.
    if (!IsDisabled() && (ExceedsTolerance(mNormal, normal, kTolerance) || OwesNotice()))
        Accept(NormalToValue(normal), normal);
}

void DControlIntNode::Accept(int64_t value, float normal)
{
    // Refuses rather than clamps: with limits 1 and 8, a 9 leaves value and normal alone and sends
    // nothing, while 1 and 8 themselves pass.
    if (value < mLowestAccepted || value > mHighestAccepted)
        return;
    mValue = value;
    mNormal = normal;
    SendFilledNotice([&](DMessage& notice) {
        notice.SetSmallInt64(value);
        notice.SetSmallNormal(normal);
    });
}

float DControlIntNode::ValueToNormal(int64_t value) const
{
    // Subtracting as doubles keeps two distant 64-bit values from overflowing.
    const double offset = static_cast<double>(value) - static_cast<double>(Base());
    switch (mScale) {
    case ParameterScale::Linear:
        return DefinedNormal(static_cast<float>(offset) / static_cast<float>(Range()));
    case ParameterScale::Logarithmic:
        return DefinedNormal(std::log10(offset + 1) / std::log10(static_cast<double>(Range()) + 1));
    case ParameterScale::Callbacks:
        return mToNormal.load()(value, *this);
    default:
        return static_cast<float>(value);
    }
}

int64_t DControlIntNode::NormalToValue(float normal) const
{
    switch (mScale) {
    case ParameterScale::Linear:
        // Truncation means that the top value needs the full travel: on a range of 0 to 3, a
        // normal of 0.99 gives 2.97 and so 2.
        return TruncateToInt64(static_cast<float>(Range()) * normal + static_cast<float>(Base()));
    case ParameterScale::Logarithmic:
        return TruncateToInt64(static_cast<double>(Base()) +
                               std::pow(10.0, normal * std::log10(static_cast<double>(Range()) + 1)) - 1);
    case ParameterScale::Callbacks:
        return mToValue.load()(normal, *this);
    default:
        return TruncateToInt64(normal);
    }
}

void DControlIntNode::RefuseValuesOutside(int64_t lowest, int64_t highest)
{
    // The value already held is not checked against the new limits.
    mLowestAccepted = lowest;
    mHighestAccepted = highest;
}

void DControlIntNode::WriteState(const DMessagePtr& message)
{
    DNode::WriteState(message);
    WriteValue(*message);
    message->SetFloat(Path() + kSuffixNormal, mNormal);
    message->SetString(Path() + kSuffixUnits, mUnits);
}

} // namespace marrowfen
