#pragma once

#include "controls/selectors/DCurrentRiffSelectorView.h"

namespace marrowfen {

/// Shows one backing instrument of the current riff, and keeps an effect editor bound to that instrument's effects.
class DBackupSelectorView : public DCurrentRiffSelectorView {
public:
    using DCurrentRiffSelectorView::DCurrentRiffSelectorView;

    /// Also adds the editor as a child view.
    DSelectorView* SetEffectSelector(std::unique_ptr<DSelectorView> selector);
    DSelectorView* EffectSelector() const { return mEffectSelector; }

    void Retarget(DNode* node) override;
    void SelectionChanged(const std::string& viewName) override;

private:
    DSelectorView* mEffectSelector = nullptr;
};

} // namespace marrowfen
