/*
 * Turns a vertical drag into a fractional position along the choices of a string node, and sends
 * the node an index when the whole part of that position changes. The picture does not follow the
 * drag directly: TargetValueChanged picks the frame from the index that the node holds. It also
 * brings the position into line with that index, so a change from elsewhere moves the point where
 * the next drag starts.
 */
#include "controls/DSwitchKnob.h"

#include "foundation/parameters/DControlStringNode.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

// A rise of 10 units moves 1.5 choices: from 2.0 to 3.5, so index 3 is sent.
constexpr float kChoicesPerUnit = 0.15f;

// Keeps a drag that runs out of frames on the last one.
constexpr float kShortOfAFrame = 0.01f;

int IndexAt(float position)
{
    return static_cast<int>(std::floor(position));
}

} // namespace

void DSwitchKnob::TargetValueChanged(const DMessagePtr&)
{
    auto* parameter = Target<DControlStringNode>();
    if (!parameter)
        return;
    std::vector<std::string> choices;
    parameter->GetChoices(choices);
    // Without choices this is -1, and the clamp in MouseMoved then holds the position at 0.
    mHighestIndex = static_cast<int>(choices.size()) - 1;
    const int index = parameter->GetIndex();
    if (index >= 0 && index < FrameCount(ImageKind::Visual)) {
        mShownFrame = index;
        LoadMask(index);
    }
    // A drag in progress keeps its fraction of a step.
    if (IndexAt(mPosition) != index)
        mPosition = static_cast<float>(index) + std::fmod(mPosition, 1.0f);
    Invalidate();
}

void DSwitchKnob::AttachedToWindow()
{
    LoadMask(mShownFrame);
    DPanelControl::AttachedToWindow();
}

void DSwitchKnob::DetachedFromWindow()
{
    // Closes the edit of a drag that is still in progress; without one nothing is sent.
    MouseUp({}, 0);
}

void DSwitchKnob::Draw(const DRect&)
{
    LoadFrame(ImageKind::Visual, mShownFrame, mVisual);
    DrawFrame(mVisual);
}

void DSwitchKnob::MouseDown(DPoint point, int)
{
    if (IsDraggingVertically() || !HitTest(point))
        return;
    BeginVerticalDrag(point);
    SendBeginEdit();
    Invalidate();
}

void DSwitchKnob::MouseUp(DPoint, int)
{
    if (EndVerticalDrag())
        SendEndEdit();
}

void DSwitchKnob::MouseMoved(DPoint point, int)
{
    if (!IsDraggingVertically())
        return;
    const int oldIndex = IndexAt(mPosition);
    const float lastFrame = static_cast<float>(FrameCount(ImageKind::Visual)) - kShortOfAFrame;
    mPosition += TakeRise(point) * kChoicesPerUnit;
    // With 5 choices and 3 frames the top is 2.99, which gives index 2; with 5 frames it is 4.0.
    // The lower bound is applied last, so it wins over a negative upper one.
    mPosition = std::max(std::min({mPosition, lastFrame, static_cast<float>(mHighestIndex)}), 0.0f);
    if (IndexAt(mPosition) != oldIndex)
        SendToTarget(MakeMessage(kMsgReadState, {{BoundPath() + kSuffixIndex, IndexAt(mPosition)}}));
}

void DSwitchKnob::TargetChanged()
{
    EndVerticalDrag();
    if (Target())
        TargetValueChanged(TargetState());
}

} // namespace marrowfen
