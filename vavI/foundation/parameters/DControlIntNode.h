#pragma once

#include "foundation/parameters/DControlNumberNode.h"

#include <cstdint>

namespace marrowfen {

/// A whole-number parameter. The range is the travel of its knob; the value itself is not clamped.
class DControlIntNode : public DControlNumberNode<DControlIntNode, int64_t> {
public:
    DControlIntNode(std::string_view name, int64_t minimum, int64_t maximum, int64_t value, std::string units,
                    bool usePool = false);

    void SetValue(int64_t value);
    /// For the program's own changes: disabling keeps only the user's hands off.
    void SetValueEvenIfDisabled(int64_t value);

    /// Ignores a step of 3 % or less.
    void SetNormal(float normal);

    float ValueToNormal(int64_t value) const;
    int64_t NormalToValue(float normal) const;

    /// Set-up: call it before the node is shared between threads.
    void RefuseValuesOutside(int64_t lowest, int64_t highest);

    void WriteState(const DMessagePtr& message) override;

private:
    void Accept(int64_t value, float normal);

    const std::string mUnits;
    int64_t mLowestAccepted = INT64_MIN;
    int64_t mHighestAccepted = INT64_MAX;
};

} // namespace marrowfen
