#pragma once

#include "foundation/parameters/DControlNode.h"
#include "foundation/parameters/ParameterScale.h"

#include <atomic>
#include <cstdint>

namespace marrowfen {

/// A whole-number parameter. The range is the travel of its knob; the value itself is not clamped.
class DControlIntNode : public DControlNode {
public:
    using ToNormal = float (*)(int64_t value, const DControlIntNode& node);
    using ToValue = int64_t (*)(float normal, const DControlIntNode& node);

    DControlIntNode(std::string_view name, int64_t minimum, int64_t maximum, int64_t value, std::string units,
                    bool usePool = false);

    int64_t GetValue() const { return mValue; }
    float GetNormal() const { return mNormal; }
    int64_t GetMinimum() const { return mMinimum; }
    int64_t GetMaximum() const { return mMaximum; }

    void SetValue(int64_t value);

    /// Ignores a step of 3 % or less.
    void SetNormal(float normal);

    float ValueToNormal(int64_t value) const;
    int64_t NormalToValue(float normal) const;

    // Set-up: call these before the node is shared between threads.
    void SetScale(ParameterScale scale, bool inverted = false);
    void SetScale(ToNormal toNormal, ToValue toValue);
    void RefuseValuesOutside(int64_t lowest, int64_t highest);

    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

protected:
    void WriteValue(DMessage& message) const override;

private:
    int64_t Base() const { return mInverted ? mMaximum : mMinimum; }
    int64_t Range() const { return mInverted ? mMinimum - mMaximum : mMaximum - mMinimum; }
    void Accept(int64_t value, float normal);

    const int64_t mMinimum;
    const int64_t mMaximum;
    const std::string mUnits;
    int64_t mLowestAccepted = INT64_MIN;
    int64_t mHighestAccepted = INT64_MAX;
    ParameterScale mScale = ParameterScale::Linear;
    bool mInverted = false;
    ToNormal mToNormal = nullptr;
    ToValue mToValue = nullptr;
    std::atomic<int64_t> mValue;
    std::atomic<float> mNormal;
};

} // namespace marrowfen
