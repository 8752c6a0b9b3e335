/*
 * Fills the selector with effect panels on first showing and keeps the effect chosen before they
 * existed.
 */
#include "screens/riff/DLayerEffectEditor.h"

#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"

namespace marrowfen {

DLayerEffectEditor::DLayerEffectEditor(const DRect& frame) : DSelectorView(kEffectsTab, frame)
{
    SelectionNode().SetValue(DPivanePanelFactory::kFirstEffectPanel);
}

void DLayerEffectEditor::Shown()
{
    if (!SelectableViews().empty())
        return;
    // Kept aside because adding panels may change the selection.
    const std::string chosen = SelectionNode().GetValue();
    DPivanePanelFactory::Instance()->CreateEffectView(*this, false, false);
    SelectionNode().SetValue(chosen);
    Select(SelectionNode().GetIndex());
    // The panels were not there when an earlier target was set.
    Retarget(Target());
}

} // namespace marrowfen
