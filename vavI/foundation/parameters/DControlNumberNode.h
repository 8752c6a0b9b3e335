#pragma once

#include "foundation/parameters/DControlNode.h"
#include "foundation/parameters/ParameterScale.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace marrowfen {

/// What the float and the integer parameters share: a value, its normal, the range of the knob, a scale, and the
/// messages that set, save and restore them.
///
/// `Derived` supplies SetValue, SetNormal and ValueToNormal. The messages reach its own versions, and through them any
/// override that a further subclass makes.
template <typename Derived, typename Value>
class DControlNumberNode : public DControlNode {
public:
    using ToNormal = float (*)(Value value, const Derived& node);
    using ToValue = Value (*)(float normal, const Derived& node);

    Value GetValue() const { return mValue; }
    float GetNormal() const { return mNormal; }
    Value GetMinimum() const { return mMinimum; }
    Value GetMaximum() const { return mMaximum; }

    void SetScale(ParameterScale scale, bool inverted = false);
    void SetScale(ToNormal toNormal, ToValue toValue);

    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

protected:
    /// The normal is left for the derived constructor, which alone can map the value.
    DControlNumberNode(std::string_view name, std::string_view typeName, bool usePool, Value minimum, Value maximum,
                       Value value);
    DControlNumberNode(const DControlNumberNode& other);

    Value Base() const { return mInverted ? mMaximum : mMinimum; }
    Value Range() const { return mInverted ? mMinimum - mMaximum : mMaximum - mMinimum; }

    void WriteValue(DMessage& message) const override;
    static std::optional<Value> FindValue(const DMessage& message, std::string_view key);

    std::atomic<Value> mMinimum;
    std::atomic<Value> mMaximum;
    std::atomic<ParameterScale> mScale{ParameterScale::Linear};
    std::atomic<bool> mInverted{false};
    std::atomic<ToNormal> mToNormal{nullptr};
    std::atomic<ToValue> mToValue{nullptr};
    std::atomic<Value> mValue;
    std::atomic<float> mNormal{0.0f};

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

class DControlFloatNode;
class DControlIntNode;
extern template class DControlNumberNode<DControlFloatNode, float>;
extern template class DControlNumberNode<DControlIntNode, int64_t>;

} // namespace marrowfen
