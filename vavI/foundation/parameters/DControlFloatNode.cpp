/*
 * Holds a float parameter as a value and a normal, and tells listeners of both together. SetValue
 * and SetNormal each take one of the two, derive the other through the current scale, store the
 * pair and send the notice. A disabled node ignores both setters. Changing an end of the range
 * goes through SetNormal too, so it follows the same rules.
 */
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr float kTolerance = 0.001f;

} // namespace

DControlFloatNode::DControlFloatNode(std::string_view name, float minimum, float maximum, float start,
                                     std::string units, bool usePool, bool alwaysNotify)
    : DControlNumberNode(name, "DCFN", usePool, minimum, maximum, start),
      mStart(start),
      mAlwaysNotify(alwaysNotify),
      mUnits(std::move(units))
{
    // The mapping reads the range and the scale, which the base class has set up by now.
    mNormal = ValueToNormal(start);
}

DControlFloatNode::DControlFloatNode(const DControlFloatNode& other)
    : DControlNumberNode(other), mStart(other.mStart), mAlwaysNotify(other.mAlwaysNotify), mUnits(other.mUnits.Copy())
{
}

void DControlFloatNode::SetValue(float value)
{
    value = Clamp(value);
    if (IsDisabled())
        return;
    // The step is measured from the stored value, which a skipped call leaves alone, so slow
    // movement gets through once it adds up. When a skipped step meets a notice still owed, the
    // stored pair is sent, not the new value.
    if (IsWorthTaking(mValue, value))
        Store(value, ValueToNormal(value));
    else if (!OwesNotice())
        return;
    SendValueNotice();
}

void DControlFloatNode::SetNormal(float normal)
{
    if (IsDisabled())
        return;
    if (IsWorthTaking(mNormal, normal))
        Store(NormalToValue(normal), normal);
    else if (!OwesNotice())
        return;
    SendValueNotice();
}

// Sorts the ends first, as the minimum may be the larger: with a minimum of 10 and a maximum of
// -10, 50 becomes 10.
float DControlFloatNode::Clamp(float value) const
{
    const float minimum = mMinimum;
    const float maximum = mMaximum;
    // fmin first, so that NaN becomes the upper end instead of reaching the DSP.
    return std::fmax(std::fmin(value, std::max(minimum, maximum)), std::min(minimum, maximum));
}

bool DControlFloatNode::IsWorthTaking(float from, float to) const
{
    return mAlwaysNotify || ExceedsTolerance(from, to, kTolerance);
}

void DControlFloatNode::Store(float value, float normal)
{
    mValue = value;
    mNormal = normal;
}

void DControlFloatNode::SendValueNotice()
{
    SendFilledNotice([this](DMessage& notice) {
        notice.SetSmallFloat(mValue);
        notice.SetSmallNormal(mNormal);
    });
}

void DControlFloatNode::SetMinimum(float minimum)
{
    // The new end must be in place first, since the mappings read it. On a linear scale from 0,
    // moving the maximum from 10 to 20 takes the value 5 from normal 0.5 to 0.25, which maps back
    // to 5.
    mMinimum = minimum;
    SetNormal(ValueToNormal(mValue));
}

void DControlFloatNode::SetMaximum(float maximum)
{
    mMaximum = maximum;
    SetNormal(ValueToNormal(mValue));
}

void DControlFloatNode::SetUnits(std::string units)
{
    mUnits.Set(std::move(units));
}

float DControlFloatNode::ValueToNormal(float value) const
{
    const double offset = static_cast<double>(value) - Base();
    switch (mScale) {
    case ParameterScale::Linear:
        return DefinedNormal(offset / Range());
    case ParameterScale::Logarithmic:
        // The 1 added on both sides keeps an offset of 0 at normal 0. With a Range() of 99, an
        // offset of 9 gives 1 / 2 = 0.5.
        return DefinedNormal(std::log10(offset + 1.0) / std::log10(Range() + 1.0));
    case ParameterScale::SplitLogarithmic:
        return SplitLogToNormal(value);
    case ParameterScale::Callbacks:
        // Called unchecked, so the callback must be set before the scale is switched to Callbacks.
        return mToNormal.load()(value, *this);
    default:
        return value;
    }
}

float DControlFloatNode::NormalToValue(float normal) const
{
    const double range = Range();
    switch (mScale) {
    case ParameterScale::Linear:
        return static_cast<float>(range * normal + Base());
    case ParameterScale::Logarithmic:
        return static_cast<float>(std::pow(10.0, normal * std::log10(range + 1.0)) + Base() - 1.0);
    case ParameterScale::SplitLogarithmic:
        return NormalToSplitLog(normal);
    case ParameterScale::Callbacks:
        return mToValue.load()(normal, *this);
    default:
        return normal;
    }
}

// Two curves that meet at value 1 and normal 0.5, both without regard to Base(). With a Range() of
// 100, 10 gives 0.5 + 0.5 * 1 / 2 = 0.75, and NormalToSplitLog returns 100 to the power 0.5, which
// is 10. The upper curve needs a Range() above 1, as its logarithm is the divisor.
float DControlFloatNode::SplitLogToNormal(float value) const
{
    if (value > 1.0f)
        return DefinedNormal(0.5 + 0.5 * std::log10(double{value}) / std::log10(double{Range()}));
    return DefinedNormal(0.5 * std::log2(value + 1.0));
}

float DControlFloatNode::NormalToSplitLog(float normal) const
{
    if (normal > 0.5f)
        return static_cast<float>(std::pow(double{Range()}, 2.0 * normal - 1.0));
    return static_cast<float>(std::exp2(2.0 * normal) - 1.0);
}

void DControlFloatNode::WriteState(const DMessagePtr& message)
{
    DNode::WriteState(message);
    WriteValue(*message);
    message->SetFloat(Path() + kSuffixStart, mStart);
    message->SetFloat(Path() + kSuffixNormal, mNormal);
    // Worked out on each call, because the range may have changed since construction while mStart
    // cannot.
    message->SetFloat(Path() + kSuffixNormalStart, ValueToNormal(mStart));
    message->SetString(Path() + kSuffixUnits, mUnits.Copy());
}

} // namespace marrowfen
