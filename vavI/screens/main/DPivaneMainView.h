#pragma once

#include "controls/selectors/DCurrentRiffWatcher.h"
#include "windowing/views/DView.h"

namespace marrowfen {

class DPanelView;
class DRiffScreen;

/// The content of the main window: the song panel, the riff list, the riff recorder and the input panel, from top to
/// bottom. The last two follow the current riff. While the input's effects are being edited, the open input panel lies
/// over the bottom of the stack.
class DPivaneMainView : public DView, public DCurrentRiffWatcher {
public:
    explicit DPivaneMainView(const DRect& frame);

    /// Null if the application has no monitor layer.
    DNode* EffectEditNode() const { return mEffectSwitch.Get(); }

    /// Has every visible panel that touches the area redrawn as a whole.
    void InvalidatePanelsAt(const DRect& area);

    void TargetRemoved(DNode* node) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void CurrentRiffChanged(DRiffBay* riff) override;

private:
    DPanelView* Stack(std::unique_ptr<DPanelView> panel, float& y);
    void BuildInputEditor();
    void OpenInputEditor();
    void CloseInputEditor();
    DRiffScreen* RiffScreen() const;

    DPanelView* mRiffRecorder = nullptr;
    DPanelView* mInputPanel = nullptr;
    DPanelView* mInputOpenPanel = nullptr;
    DNodeRef mEffectSwitch;
    float mSavedScreenHeight = 0; // While the riff screen makes room for the open input panel.
};

} // namespace marrowfen
