#pragma once

#include "engine/DAudioPort.h"

namespace marrowfen {

// The units that a control bay chooses its scale by, and those of a parameter without any.
inline constexpr char kUnitsPlain[] = "Units";
inline constexpr char kUnitsGain[] = "Gain";
inline constexpr char kUnitsHertz[] = "Herz";
inline constexpr char kUnitsDrive[] = "Drive";

/// A port that carries a parameter's values and describes its range. A frame count of 1 means that the first sample
/// holds for the whole block.
class DControlPort : public DAudioPort {
public:
    DControlPort(std::string_view name, PortDirection direction, float minimum, float maximum, float defaultValue,
                 std::string_view units);

    float Minimum() const { return mMinimum; }
    float Maximum() const { return mMaximum; }
    float Default() const { return mDefault; }
    const std::string& Units() const { return mUnits; }

    /// The first sample that an import reads, or the default when it reads no buffer.
    float ReadValue() const;

    /// Tells the bay, which so also hears of consumers that are linked beyond a DPiratePort.
    void Connected(DPort* other) override;

private:
    float mMinimum;
    float mMaximum;
    float mDefault;
    std::string mUnits;
};

} // namespace marrowfen
