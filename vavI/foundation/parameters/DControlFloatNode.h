#pragma once

#include "foundation/parameters/DControlNode.h"
#include "foundation/parameters/DPublished.h"
#include "foundation/parameters/ParameterScale.h"

#include <atomic>

namespace marrowfen {

/// A continuous parameter: a value within a range, and its normal, the 0 to 1 position of its knob.
/// The minimum may be the larger end; the normal 0 always means the minimum.
class DControlFloatNode : public DControlNode {
public:
    using Mapping = float (*)(float number, const DControlFloatNode& node);

    /// The setters ignore a step of 0.1 % or less, unless `alwaysNotify` is set.
    DControlFloatNode(std::string_view name, float minimum, float maximum, float start, std::string units,
                      bool usePool = false, bool alwaysNotify = false);
    DControlFloatNode(const DControlFloatNode& other);

    float GetValue() const { return mValue; }
    float GetNormal() const { return mNormal; }
    float GetMinimum() const { return mMinimum; }
    float GetMaximum() const { return mMaximum; }

    /// Clamps to the range.
    virtual void SetValue(float value);

    /// Does not clamp.
    virtual void SetNormal(float normal);

    /// The value stays; the normal follows the new range.
    void SetMinimum(float minimum);
    void SetMaximum(float maximum);

    void SetScale(ParameterScale scale, bool inverted = false);
    void SetScale(Mapping toNormal, Mapping toValue);
    void SetUnits(std::string units);

    float ValueToNormal(float value) const;
    float NormalToValue(float normal) const;
    float SplitLogToNormal(float value) const;
    float NormalToSplitLog(float normal) const;

    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

protected:
    float Clamp(float value) const;

    /// Whether a setter should take the step from one value, or normal, to another.
    bool IsWorthTaking(float from, float to) const;

    void Store(float value, float normal);
    void SendValueNotice();
    void WriteValue(DMessage& message) const override;

private:
    float Base() const;
    float Range() const;

    const float mStart;
    const bool mAlwaysNotify;
    DPublished<std::string> mUnits;
    std::atomic<float> mMinimum;
    std::atomic<float> mMaximum;
    std::atomic<ParameterScale> mScale{ParameterScale::Linear};
    std::atomic<bool> mInverted{false};
    std::atomic<Mapping> mToNormal{nullptr};
    std::atomic<Mapping> mToValue{nullptr};
    std::atomic<float> mValue;
    std::atomic<float> mNormal;
};

} // namespace marrowfen
