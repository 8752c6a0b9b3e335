/*
 * Points the effect editor at the effects that belong to the instrument panel on show. A new
 * target and a new selection both end in SelectionChanged, which looks the panel's name up in a
 * table and searches the target for the matching child.
 */
#include "controls/selectors/DBackupSelectorView.h"

#include "riffs/layers/DRiffLayerBay.h"

namespace marrowfen {

namespace {

constexpr struct {
    const char* panel;
    const char* effects;
} kInstruments[] = {
    {"drummerpanel", "drumbayfx"},
    {"fourrexpanel", "fourrexfx"},
    {"rewirepanel", "rewirefx"},
    {"metronomepanel", "metronomefx"},
};

} // namespace

DSelectorView* DBackupSelectorView::SetEffectSelector(std::unique_ptr<DSelectorView> selector)
{
    return mEffectSelector = AddView(std::move(selector));
}

void DBackupSelectorView::Retarget(DNode* node)
{
    DSelectorView::Retarget(node);
    // The same panel may stay on show while the riff changes, so the editor is rebound here
    // explicitly.
    if (const DView* shown = ShownView())
        SelectionChanged(shown->Name());
}

void DBackupSelectorView::SelectionChanged(const std::string& viewName)
{
    if (!mEffectSelector)
        return;
    if (!Target()) {
        mEffectSelector->Retarget(nullptr);
        return;
    }
    for (const auto& [panel, effects] : kInstruments)
        if (DNode* chain = viewName == panel ? Target()->FindChild(effects) : nullptr)
            mEffectSelector->Retarget(dynamic_cast<DRiffLayerBay*>(chain));
}

} // namespace marrowfen
