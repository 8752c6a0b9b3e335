#pragma once

#include "controls/selectors/DCurrentRiffWatcher.h"
#include "controls/selectors/DSelectorView.h"

namespace marrowfen {

/// A selector that binds itself to the current riff. The one named "EffectView" follows every riff; any other is left
/// unbound for the song layers and, in a session, for the riffs of other musicians.
class DCurrentRiffSelectorView : public DSelectorView, public DCurrentRiffWatcher {
public:
    using DSelectorView::DSelectorView;

    void TargetRemoved(DNode* node) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void CurrentRiffChanged(DRiffBay* riff) override;

private:
    bool MayEdit(const DRiffBay& riff) const;
};

} // namespace marrowfen
