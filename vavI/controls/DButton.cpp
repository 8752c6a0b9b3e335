/*
 * Turns each look into an optional run of frames and draws the current frame of the run in use.
 * Attaching builds the runs and then enters the idle look; after that SetState picks a run, Timer
 * moves it on and Draw loads the frame if it has changed. The current run is a pointer into the
 * array of runs, so rebuilding the array has to reset it.
 */
#include "controls/DButton.h"

#include "controls/ControlsMessages.h"

namespace marrowfen {

namespace {

constexpr int kNoFrame = -1;
constexpr int kStripLength = 3;

struct LookDefinition {
    const char* name;
    int stripFrame;
    DFrameRange::Mode mode;
};

// In the order of DButton::Look.
constexpr LookDefinition kLooks[] = {
    {"OffIdle", 0, DFrameRange::Mode::PingPong},    {"OffHilite", kNoFrame, DFrameRange::Mode::PingPong},
    {"OffPressed", 1, DFrameRange::Mode::Stop},     {"OffLifted", 1, DFrameRange::Mode::Stop},
    {"OnIdle", 2, DFrameRange::Mode::PingPong},     {"OnHilite", kNoFrame, DFrameRange::Mode::PingPong},
    {"OnPressed", 1, DFrameRange::Mode::Stop},      {"OnLifted", 1, DFrameRange::Mode::Stop},
    {"Special", kNoFrame, DFrameRange::Mode::Stop},
};

// Frames named by the description win, but only if both ends are given: StartOnIdle 4 and
// EndOnIdle 9 make OnIdle swing between 4 and 9. Otherwise a picture of three or more frames shows
// frame 2 for OnIdle, and a shorter one shows frame 0. Looks without a strip frame then get no
// run.
std::optional<DFrameRange> RangeOf(const LookDefinition& look, const DMessage& description, int visualFrames)
{
    const int start = description.Int32Or(std::string("Start") + look.name, kNoFrame);
    const int end = description.Int32Or(std::string("End") + look.name, kNoFrame);
    if (start != kNoFrame && end != kNoFrame)
        return DFrameRange(start, end, look.mode);
    if (look.stripFrame == kNoFrame)
        return std::nullopt;
    const int frame = visualFrames >= kStripLength ? look.stripFrame : 0;
    return DFrameRange(frame, frame, DFrameRange::Mode::Stop);
}

} // namespace

void DButton::BuildFrameRanges()
{
    const int visualFrames = FrameCount(ImageKind::Visual);
    for (size_t look = 0; look < mRanges.size(); ++look)
        mRanges[look] = RangeOf(kLooks[look], *Description(), visualFrames);
    mCurrentRange = nullptr;
    // Without this reset, setting the look that was current before the rebuild would return early
    // and leave the button without a run.
    mState = Look::None;
}

void DButton::SetState(Look state)
{
    if (state == mState)
        return;
    mState = state;
    const auto look = static_cast<size_t>(state);
    // None is one past the last run, so the size test also covers it.
    if (look < mRanges.size() && mRanges[look]) {
        mCurrentRange = &*mRanges[look];
        mCurrentRange->Rewind();
    }
    Invalidate();
}

int DButton::CurrentFrame()
{
    return mCurrentRange ? mCurrentRange->Current() : kNoFrame;
}

void DButton::AttachedToWindow()
{
    BuildFrameRanges();
    SetState(Look::OffIdle);
    ShowCurrentFrame();
    DPanelControl::AttachedToWindow();
    if (mOnString.empty())
        mOnString = Description()->StringOr(kKeyOnString);
    if (mOffString.empty())
        mOffString = Description()->StringOr(kKeyOffString);
}

void DButton::Draw(const DRect&)
{
    if (!mCurrentRange)
        return;
    ShowCurrentFrame();
    DrawFrame(mVisual);
}

void DButton::Timer()
{
    if (!mCurrentRange)
        return;
    mCurrentRange->Advance();
    Invalidate();
}

void DButton::ShowCurrentFrame()
{
    const int frame = CurrentFrame();
    if (frame == mShownFrame)
        return;
    // The mask is loaded together with the picture, so the two belong to the same frame.
    mShownFrame = frame;
    LoadFrame(ImageKind::Visual, frame, mVisual);
    LoadMask(frame);
}

} // namespace marrowfen
