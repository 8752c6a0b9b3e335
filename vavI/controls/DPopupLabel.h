#pragma once

#include "controls/DLabel.h"

namespace marrowfen {

/// The base of labels that show the choice of a DControlStringNode and offer the others in a menu. A click calls
/// BeginEditing, where a subclass runs its menu, and then EndEditing.
class DPopupLabel : public DLabel {
public:
    DPopupLabel(const std::string& name, DPanelResourcePtr resource, int index);

    void BeginEditing() override {}
    void EndEditing() override {}
    std::string EditText() const override { return {}; }

    void MouseDown(DPoint point, int buttons) override;

    /// Throws a DException for any other kind of node.
    void TargetChanged() override;
};

} // namespace marrowfen
