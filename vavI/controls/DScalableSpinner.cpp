/*
 * Shows the node's value divided by the divisor and follows its disabled flag.
 */
#include "controls/DScalableSpinner.h"

#include "foundation/parameters/ParameterKeys.h"

namespace marrowfen {

namespace {

constexpr float kStepsPerUnit = 4.0f;

} // namespace

DScalableSpinner::DScalableSpinner(const std::string& name, DPanelResourcePtr resource, int index)
    : DSpinner(name, std::move(resource), index)
{
    // Replaces the base's 0.5, so a quarter of a unit is enough for a step.
    DSpinner::SetDragScale(kStepsPerUnit);
}

void DScalableSpinner::TargetValueChanged(const DMessagePtr& notice)
{
    // With a divisor of 1000, 120500 shows as 120.
    ShowValue(*notice, Divisor());
    if (const auto disabled = notice->FindInt64(BoundPath() + kSuffixDisabled))
        SetDisabledLook(*disabled != 0);
}

} // namespace marrowfen
