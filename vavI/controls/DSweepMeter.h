#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// Shows the modulator's sweep as a bar that grows from the middle, to the left for the left channel and to the right
/// for the right. Values arrive with every audio block, so it redraws on the view timer instead.
class DSweepMeter : public DPanelControl {
public:
    using DPanelControl::DPanelControl;

    /// In content coordinates.
    DRect Bar() const;
    DColor BarColor() const;

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void Timer() override;

private:
    DBitmap mVisual;
    float mRange = 0.0f;
    float mDepth = 0.0f;
    float mLeftValue = 0.0f;
    float mRightValue = 0.0f;
    bool mNeedsRedraw = true;
};

} // namespace marrowfen
