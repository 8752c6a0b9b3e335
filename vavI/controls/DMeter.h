#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

#include <map>

namespace marrowfen {

/// A level meter. It keeps the largest value that its node reports, and at each tick moves towards that with a limited
/// rise and a steady fall, so that no peak between two ticks goes unseen.
class DMeter : public DPanelControl {
public:
    /// The frames are spread evenly over the amplitudes from 0 to 1.
    DMeter(const std::string& name, DPanelResourcePtr resource, int index);

    /// The frames are spread evenly over marks in decibels, lowest first. Rise and fall are amplitudes per tick.
    DMeter(const std::string& name, DPanelResourcePtr resource, int index, const std::vector<float>& decibels,
           float rise, float fall);

    /// Where an amplitude lies among the marks, from 0 to 1.
    float LevelToPosition(float level) const;

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void Timer() override;
    void TargetChanged() override;

private:
    void MoveLevel();
    int FrameOfLevel() const;

    DBitmap mPicture;
    int mFrame = 0;
    bool mFrameChanged = true;
    int mFrameCount = 0;
    float mPendingPeak = 0.0f;
    float mLevel = 0.0f;
    float mFall = 0.2f;
    float mRise = 1.0f;
    bool mUsesMarks = false;
    std::map<float, float> mPositionOfMark;
};

} // namespace marrowfen
