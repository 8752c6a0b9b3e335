/*
 * Turns a node's string value into one of two still pictures. On attachment the frame ranges are
 * read from the description; from then on a value notice or a new target leads to SetState, which
 * loads a frame of the rewound range, and Draw paints the picture loaded last.
 */
#include "controls/DIndicator.h"

#include "controls/ControlsMessages.h"

namespace marrowfen {

void DIndicator::ReadFrameRanges()
{
    // A range that is not named repeats the one read before it, even if that is a transition, which is never shown.
    constexpr int32_t kNoFrame = -1;
    int32_t start = kNoFrame;
    int32_t end = kNoFrame;
    const auto read = [&](const std::string& name) -> std::optional<DFrameRange> {
        Description()->GetInt32("Start" + name, start);
        Description()->GetInt32("End" + name, end);
        if (start == kNoFrame || end == kNoFrame)
            return std::nullopt;
        return DFrameRange(start, end, DFrameRange::Mode::Stop);
    };
    mOffRange = read("OffIdle");
    // The result is dropped, but the call still moves start and end, which OnIdle falls back on.
    read("OffToOn");
    mOnRange = read("OnIdle");
}

void DIndicator::SetState(Look state)
{
    mState = state;
    if (auto& range = CurrentRange()) {
        range->Rewind();
        LoadFrame(ImageKind::Visual, range->Current(), mPicture);
    }
    Invalidate();
}

void DIndicator::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto value = notice->FindString(BoundPath()))
        SetState(*value == mOnString ? Look::OnIdle : Look::OffIdle);
}

void DIndicator::TargetChanged()
{
    TargetValueChanged(TargetState());
}

void DIndicator::AttachedToWindow()
{
    // SetState picks its picture from the ranges, so they must be read before it.
    ReadFrameRanges();
    SetState(Look::OffIdle);
    DPanelControl::AttachedToWindow();
    if (mOnString.empty())
        mOnString = Description()->StringOr(kKeyOnString);
    if (mOffString.empty())
        mOffString = Description()->StringOr(kKeyOffString);
}

void DIndicator::Draw(const DRect&)
{
    if (CurrentRange())
        DrawFrame(mPicture);
}

} // namespace marrowfen
