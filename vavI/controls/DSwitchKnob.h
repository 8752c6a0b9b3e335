#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// Steps through the choices of a string parameter by a vertical drag. It has one visual frame for each choice.
class DSwitchKnob : public DPanelControl {
public:
    using DPanelControl::DPanelControl;

    int ShownFrame() const { return mShownFrame; }

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void TargetChanged() override;

private:
    DBitmap mVisual;
    int mShownFrame = 0;
    int mHighestIndex = 0;
    float mPosition = 0.0f; // In choices: its whole part is the chosen index.
};

} // namespace marrowfen
