/*
 * Smooths the levels a node reports into a moving meter. Notices only raise the pending peak and
 * start the timer; each tick moves the level towards that peak and asks for a redraw if the frame
 * changes. The picture itself is loaded in Draw.
 */
#include "controls/DMeter.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

DMeter::DMeter(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
}

DMeter::DMeter(const std::string& name, DPanelResourcePtr resource, int index, const std::vector<float>& decibels,
               float rise, float fall)
    : DPanelControl(name, std::move(resource), index), mFall(fall), mRise(rise), mUsesMarks(true)
{
    // Decibels become amplitudes: marks at -40, -20 and 0 are stored as 0.01, 0.1 and 1 with
    // positions 0, 0.5 and 1. The lower bound of 1 avoids a division by 0 for a single mark.
    const float steps = std::max(static_cast<float>(decibels.size()) - 1, 1.0f);
    for (size_t i = 0; i < decibels.size(); ++i)
        mPositionOfMark[static_cast<float>(std::pow(10.0, 0.05f * decibels[i]))] = static_cast<float>(i) / steps;
}

float DMeter::LevelToPosition(float level) const
{
    const auto above = mPositionOfMark.upper_bound(level);
    if (above == mPositionOfMark.end())
        return 1.0f;
    if (above == mPositionOfMark.begin())
        return 0.0f;
    // Between two marks the position is interpolated by amplitude: with marks at -40, -20 and 0, a
    // level of 0.055 lies halfway between 0.01 and 0.1 and gives 0.25.
    const auto below = std::prev(above);
    return below->second + (level - below->first) / (above->first - below->first) * (above->second - below->second);
}

void DMeter::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto level = notice->FindFloat(BoundPath()); level && *level > mPendingPeak) {
        mPendingPeak = *level;
        SetTimer(true);
    }
}

void DMeter::TargetChanged()
{
    TargetValueChanged(TargetState());
}

void DMeter::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    mFrameCount = FrameCount(ImageKind::Visual);
    if (mFrameCount > 0)
        Resource()->Frames(GraphicsContext(), DescriptionIndex(), ImageKind::Visual);
    mFrameChanged = true;
    SetTimer(true);
}

void DMeter::Timer()
{
    const float before = mLevel;
    MoveLevel();
    if (mLevel != before && FrameOfLevel() != mFrame) {
        mFrame = FrameOfLevel();
        mFrameChanged = true;
        Invalidate();
    }
    // A window holds dozens of meters, most of them at nothing while the song stands still. One that has fallen there
    // waits for its next level, which starts its timer again.
    if (mLevel == 0.0f && mPendingPeak == 0.0f)
        SetTimer(false);
}

void DMeter::MoveLevel()
{
    // Falling comes first, from 1 at most. With a rise of 0.5, a fall of 0.2 and a peak of 1, a
    // level of 0 goes to 0.5, then to 0.3 + 0.5 = 0.8, then to 1. The peak is cleared only once it
    // is reached; one below the falling level waits.
    const float fallen = std::max(std::min(mLevel, 1.0f) - mFall, 0.0f);
    if (fallen > mPendingPeak) {
        mLevel = fallen;
    } else if (mPendingPeak > fallen + mRise) {
        mLevel = fallen + mRise;
        mPendingPeak = std::min(mPendingPeak, 1.0f);
    } else {
        mLevel = mPendingPeak;
        mPendingPeak = 0.0f;
    }
}

int DMeter::FrameOfLevel() const
{
    const float position = mUsesMarks ? LevelToPosition(mLevel) : std::min(mLevel, 1.0f);
    return static_cast<int>(static_cast<float>(mFrameCount - 1) * position);
}

void DMeter::Draw(const DRect&)
{
    if (mFrameChanged)
        LoadFrame(ImageKind::Visual, mFrame, mPicture);
    mFrameChanged = false;
    DrawFrame(mPicture);
}

} // namespace marrowfen
