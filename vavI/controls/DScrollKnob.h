#pragma once

#include "controls/DKnob.h"

namespace marrowfen {

/// A knob bound to one of a view's scroller nodes. The more of the content is hidden, the further it travels, and the
/// later the special frame that is drawn over it.
class DScrollKnob : public DKnob {
public:
    DScrollKnob(const std::string& name, DPanelResourcePtr resource, int index);

    virtual void ShowSpecialFrame(float hiddenFraction);

    void SendNormal(float normal) override;
    void Handle(const DMessagePtr& message) override;
    void Draw(const DRect& update) override;
    void TargetChanged() override;

private:
    void ShowSize(const DMessage& state);
    void ShowPosition(const DMessage& state);

    DBitmap mSpecial;
    int mSpecialFrame = 0;
    int mSpecialFrameCount;
};

} // namespace marrowfen
