#pragma once

#include "controls/DFrameRange.h"
#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

#include <optional>

namespace marrowfen {

/// A lamp that is lit while its node's value is the on string. It takes no input and sends nothing.
class DIndicator : public DPanelControl {
public:
    enum class Look { OffIdle = 0, OnIdle = 2 };

    using DPanelControl::DPanelControl;

    /// A string that is left empty is taken from the description.
    void SetOnString(const std::string& value) { mOnString = value; }
    void SetOffString(const std::string& value) { mOffString = value; }

    /// A state for which the description names no frames draws nothing.
    void SetState(Look state);
    Look State() const { return mState; }

    virtual void ReadFrameRanges();

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void TargetChanged() override;

private:
    std::optional<DFrameRange>& CurrentRange() { return mState == Look::OnIdle ? mOnRange : mOffRange; }

    std::string mOnString;
    std::string mOffString;
    std::optional<DFrameRange> mOffRange;
    std::optional<DFrameRange> mOnRange;
    Look mState = Look::OffIdle;
    DBitmap mPicture;
};

} // namespace marrowfen
