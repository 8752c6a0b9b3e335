#pragma once

#include "foundation/parameters/DControlNumberNode.h"
#include "foundation/parameters/DPublished.h"

namespace marrowfen {

/// A continuous parameter: a value within a range, and its normal, the 0 to 1 position of its knob.
/// The minimum may be the larger end; the normal 0 always means the minimum.
class DControlFloatNode : public DControlNumberNode<DControlFloatNode, float> {
public:
    /// Serves both ways, from value to normal and back.
    using Mapping = ToNormal;

    /// The setters ignore a step of 0.1 % or less, unless `alwaysNotify` is set.
    DControlFloatNode(std::string_view name, float minimum, float maximum, float start, std::string units,
                      bool usePool = false, bool alwaysNotify = false);
    DControlFloatNode(const DControlFloatNode& other);

    /// Clamps to the range.
    virtual void SetValue(float value);

    /// Does not clamp.
    virtual void SetNormal(float normal);

    /// The value stays; the normal follows the new range.
    void SetMinimum(float minimum);
    void SetMaximum(float maximum);

    void SetUnits(std::string units);

    float ValueToNormal(float value) const;
    float NormalToValue(float normal) const;
    float SplitLogToNormal(float value) const;
    float NormalToSplitLog(float normal) const;

    void WriteState(const DMessagePtr& message) override;

protected:
    float Clamp(float value) const;

    /// Whether a setter should take the step from one value, or normal, to another.
    bool IsWorthTaking(float from, float to) const;

    void Store(float value, float normal);
    void SendValueNotice();

private:
    const float mStart;
    const bool mAlwaysNotify;
    DPublished<std::string> mUnits;
};

} // namespace marrowfen
