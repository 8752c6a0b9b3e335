/*
 * Turns vertical pointer movement into normals for a parameter node, and the node's notices into a
 * visual frame. A press starts a hold, which either resets the value or begins a drag; moves then
 * show and send values, and button release, hiding, detaching, disabling, a new target and
 * destruction all end it through Release. The position shown is stored already multiplied by the
 * scale, so MouseMoved and AttachedToWindow divide by it to get back to a plain normal.
 */
#include "controls/DKnob.h"

#include "foundation/parameters/DControlNode.h"
#include "windowing/DWindow.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

// Not-a-number becomes 0.
float ClampNormal(float normal)
{
    return normal > 0.0f ? std::min(normal, 1.0f) : 0.0f;
}

} // namespace

DKnob::DKnob(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
}

DKnob::~DKnob()
{
    Release();
}

void DKnob::SetDisplayNormal(float normal)
{
    mDisplayNormal = ClampNormal(normal) * mScale;
    // The cast rounds down: with 101 frames and a scale of 0.5, a normal of 1 gives a display of
    // 0.5 and frame 50.
    const int frame = static_cast<int>(static_cast<float>(std::max(mVisualFrameCount - 1, 0)) * mDisplayNormal);
    if (frame == mShownFrame)
        return;
    mShownFrame = frame;
    Invalidate();
}

void DKnob::SendNormal(float normal)
{
    const DMessagePtr message = MakeMessage(kMsgSetNormal);
    message->SetSmallName(BoundPath());
    message->SetSmallNormal(normal);
    SendToTarget(message);
}

void DKnob::SetScale(float scale)
{
    mScale = scale;
    SetDisplayNormal(mDisplayNormal);
}

void DKnob::ShowValueTooltip(const DMessagePtr& state)
{
    const auto noteValue = state->FindString(BoundPath() + kSuffixTemporal);
    if (!noteValue || !Window())
        return;
    Window()->SetTooltipText(*noteValue);
    if (!std::exchange(mTooltipShown, true))
        Window()->ShowTooltip(true, WindowFrame().Origin());
}

void DKnob::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgDisabled)
        Release();
    DPanelControl::Handle(message);
}

void DKnob::TargetValueChanged(const DMessagePtr& notice)
{
    // During a drag the pointer decides the position, so notices feed only the tooltip and cannot
    // pull the knob back.
    if (mDragging)
        ShowValueTooltip(notice);
    else if (const auto normal = notice->FindNormal(BoundPath()))
        SetDisplayNormal(*normal);
}

void DKnob::AttachedToWindow()
{
    LoadMask(0);
    mVisualFrameCount = FrameCount(ImageKind::Visual);
    // The stored position already holds the scale, which SetDisplayNormal applies again, so it is
    // divided out first: 0.4 at scale 0.5 goes in as 0.8 and comes out as 0.4. The frame is worked
    // out anew because the frame count is known only now.
    SetDisplayNormal(mScale > 0.0f ? mDisplayNormal / mScale : 0.0f);
    DPanelControl::AttachedToWindow();
}

void DKnob::DetachedFromWindow()
{
    Release();
}

void DKnob::Hidden()
{
    Release();
}

// The frame is fetched only here, so that the knobs of hidden panels decode nothing as their values change.
void DKnob::Draw(const DRect&)
{
    LoadFrame(ImageKind::Visual, mShownFrame, mVisual);
    DrawFrame(mVisual);
}

void DKnob::MouseDown(DPoint point, int buttons)
{
    if (mHolding || !CanEdit() || !HitTest(point))
        return;
    mHolding = true;
    // Release must reach the node that was grabbed, even when the target has changed by then.
    mHeldNode = Target();
    SetMouseListener(true);
    SendToTarget(MakeMessage(kMsgControlGrabbed));
    if (buttons == kSecondaryButton)
        ResetToDefault();
    else
        BeginDrag(point);
}

void DKnob::MouseUp(DPoint, int)
{
    Release();
}

// Measured from the press, not from the last move, so that the value follows the pointer without drift.
void DKnob::MouseMoved(DPoint point, int)
{
    if (!mDragging || !CanEdit())
        return;
    // Upward movement raises the value: from 0.3, a move of 4 units at sensitivity 0.5 adds 4 *
    // 0.1 * 0.5 = 0.2 and gives 0.5.
    const float display = (mDragStartY - point.y) * 0.1f * mDragSensitivity + mDragStartDisplay;
    const float normal = mScale > 0.0f ? ClampNormal(display / mScale) : 0.0f;
    SetDisplayNormal(normal);
    SendNormal(normal);
}

void DKnob::TargetChanged()
{
    Release();
    if (Target())
        TargetValueChanged(TargetState());
}

void DKnob::Release()
{
    // Clearing the flag first makes a second call do nothing, so callers need not know whether a
    // hold is on.
    if (!std::exchange(mHolding, false))
        return;
    SetMouseListener(false);
    if (std::exchange(mDragging, false))
        SetCursor(CursorType::Arrow);
    if (std::exchange(mTooltipShown, false) && Window())
        Window()->ShowTooltip(false, {});
    if (DNode* held = mHeldNode.Get()) {
        SendToNode(held, MakeMessage(kMsgControlReleased));
        SendToNode(held, MakeEditMessage(kMsgUserChangeEnded, held->Path()));
    }
    Invalidate();
}

bool DKnob::CanEdit() const
{
    const auto* parameter = Target<DControlNode>();
    return parameter && !parameter->IsDisabled();
}

void DKnob::ResetToDefault()
{
    if (const auto normal = TargetState()->FindFloat(BoundPath() + kSuffixNormalStart)) {
        SetDisplayNormal(*normal);
        SendNormal(*normal);
    }
}

void DKnob::BeginDrag(DPoint point)
{
    SendBeginEdit();
    mDragging = true;
    mDragStartY = point.y;
    mDragStartDisplay = mDisplayNormal;
    SetCursor(CursorType::ResizeUpDown);
    Invalidate();
    ShowValueTooltip(TargetState());
}

} // namespace marrowfen
