/*
 * A press runs a whole edit from start to end, and a new target's state is shown before its type
 * is checked.
 */
#include "controls/DPopupLabel.h"

#include "foundation/DException.h"
#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

DPopupLabel::DPopupLabel(const std::string& name, DPanelResourcePtr resource, int index)
    : DLabel(name, std::move(resource), index)
{
}

void DPopupLabel::MouseDown(DPoint, int)
{
    if (IsEditing())
        return;
    // Running the menu can destroy this label; the reference then tests false and EndEditing is
    // not called.
    const DNodeRef self(this);
    BeginEditing();
    if (self)
        EndEditing();
}

void DPopupLabel::TargetChanged()
{
    if (!Target())
        return;
    const DMessagePtr state = TargetState();
    DLabel::TargetValueChanged(state);
    TargetValueChanged(state);
    if (!Target<DControlStringNode>())
        throw DException(-1, "PopupLabel only targets DControlStringNode.", "vavI/DPopupLabel");
}

} // namespace marrowfen
