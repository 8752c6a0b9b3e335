#pragma once

#include "controls/DFrameRange.h"
#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

#include <array>
#include <optional>

namespace marrowfen {

/// The base of buttons whose every look is a run of frames, named by the description or taken from a strip of
/// idle, pressed and on frames. It shows its state; what the mouse does is up to the subclass.
class DButton : public DPanelControl {
public:
    enum class Look { OffIdle, OffHilite, OffPressed, OffLifted, OnIdle, OnHilite, OnPressed, OnLifted, Special, None };

    using DPanelControl::DPanelControl;

    virtual void BuildFrameRanges();

    /// A look without frames keeps the frames of the one before.
    virtual void SetState(Look state);
    virtual Look State() const { return mState; }

    /// The visual frame of the present look; -1 before the first attach.
    int CurrentFrame();

    const std::string& OnString() const { return mOnString; }
    const std::string& OffString() const { return mOffString; }

    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void Timer() override;

private:
    void ShowCurrentFrame();

    std::array<std::optional<DFrameRange>, static_cast<size_t>(Look::None)> mRanges;
    DFrameRange* mCurrentRange = nullptr;
    Look mState = Look::None;
    int mShownFrame = -1;
    DBitmap mVisual;
    std::string mOnString;
    std::string mOffString;
};

} // namespace marrowfen
