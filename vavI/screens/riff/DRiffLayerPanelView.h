#pragma once

#include "controls/DPanelView.h"
#include "foundation/parameters/DControlStringNode.h"

#include <optional>

namespace marrowfen {

class DBarGraphAutomationView;
class DRiffLayerBay;
class DSelectorPanelView;
class DWaveformView;

/// One layer in a riff view; its target is the layer. It unfolds to show either its effect tabs (node "fxshow") or its
/// waveform and volume envelope (node "infoshow"), and can be dragged within the stack or onto another riff.
///
/// The builder adds the controls, and the tab bar as a hidden child named "effectselector".
class DRiffLayerPanelView : public DPanelView {
public:
    explicit DRiffLayerPanelView(DPanelResourcePtr resource);
    ~DRiffLayerPanelView() override;

    /// Null without a target.
    DRiffLayerBay* Layer() const;
    /// Null if the panel has none, and until it is attached.
    DSelectorPanelView* EffectSelector() const { return mEffectSelector; }
    bool IsEffectsOpen() const;

    /// The node "selected" is "off" for the current panel and "on" for the others.
    void SetSelected(bool current);

    /// Covers the controls with a text, for about a second unless it is sticky. Meanwhile the layer cannot be muted,
    /// soloed or unfolded; under a sticky text it cannot be deleted or duplicated either. A text that is already shown
    /// stays.
    void ShowMessage(const std::string& text, bool sticky);
    /// Also enables the layer's nodes again. Answers whether there is a layer.
    bool HideMessage();
    const std::string& MessageText() const { return mMessageText; }

    void TargetValueChanged(const DMessagePtr& notice) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void AttachedToWindow() override;
    void DrawOverChildren(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void Timer() override;
    void TargetChanged() override;

private:
    void AdoptEffectSelector();

    DControlStringNode* EffectEditNode() const { return mEffectEdit.Get<DControlStringNode>(); }
    void SetEffectEditing(bool editing);
    void EffectEditingChanged(const std::string& state);
    void SetChildShown(DView* child, bool shown);
    void TellRiffView(const DMessagePtr& message);
    void ShowEffectTabs(bool show);
    void ShowInfo(bool show);
    void BuildInfoBox();
    void BindInfoBox();
    void RemoveInfoBox();

    void SetControlsDisabled(bool disabled);
    void LoadMessageIcon();
    void DrawMessage();

    void StopTracking();
    void StartDrag(DRiffLayerBay& layer, DPoint point);
    std::shared_ptr<DBitmap> BuildDragImage(const std::string& title);

    DControlStringNode mSelected{"selected", kSwitchOn};
    DControlStringNode mEffectsShown{"fxshow", kSwitchOff};
    DControlStringNode mInfoShown{"infoshow", kSwitchOff};
    DNodeRef mEffectEdit;

    std::string mMessageText;
    bool mMessageSticky = false;
    int mMessageCountdown = 0;
    DBitmap mMessageIcon;

    // These are child views.
    DSelectorPanelView* mEffectSelector = nullptr;
    DWaveformView* mWaveform = nullptr;
    DBarGraphAutomationView* mAutomation = nullptr;

    std::optional<DPoint> mPressPoint; // While a press may still become a drag.
};

} // namespace marrowfen
