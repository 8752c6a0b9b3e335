/*
 * Turns drags, typed numbers and picks from a list into values for an integer node; the text
 * changes only when the node reports back. A press starts a drag, ends typing or lets held keys
 * go, and a release without a step makes the box hold the keys. Dragging, holding, typing and the
 * grey refusal are separate states, and a change of target ends them all.
 */
#include "controls/DSpinner.h"

#include "controls/Typing.h"
#include "foundation/StringUtilities.h"
#include "foundation/parameters/DControlIntNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

/// How long a refused key greys the box.
constexpr int kRefusalTicks = 4;

} // namespace

DSpinner::DSpinner(const std::string& name, DPanelResourcePtr resource, int index)
    : DLabel(name, std::move(resource), index, LabelDigitsOnly)
{
}

void DSpinner::SetStep(float step)
{
    // At least 1, since SetText divides by the step.
    mStep = std::max(static_cast<int>(step), 1);
}

void DSpinner::SetDivisor(float divisor)
{
    mDivisor = std::max(static_cast<int>(divisor), 1);
}

void DSpinner::SetValues(const std::vector<int64_t>& values)
{
    mValues = values;
    mSelectedIndex = NearestIndex(TargetState()->Int64Or(BoundPath(), 0));
}

void DSpinner::SelectIndex(int64_t index)
{
    if (!Target() || index < 0 || index >= std::ssize(mValues))
        return;
    mSelectedIndex = index;
    SendValue(mValues[index]);
}

void DSpinner::SetText(const std::string& text)
{
    // Held to 32 bits, so that no run of digits overflows with the step.
    int64_t value = std::clamp<int64_t>(ParseInt64(text).value_or(0), INT32_MIN, INT32_MAX) * mStep;
    if (value < mMinimum)
        value = mMinimum / mStep * mStep;
    // With a step of 5 and a maximum of 203, a typed 50 becomes 250 and then 203 / 5 * 5 = 200.
    if (value > mMaximum)
        value = mMaximum / mStep * mStep;
    SendValue(mValues.empty() ? value : mValues[NearestIndex(value)]);
}

void DSpinner::TargetValueChanged(const DMessagePtr& notice)
{
    ShowValue(*notice, 1);
}

void DSpinner::ShowValue(const DMessage& notice, int divisor)
{
    const auto value = notice.FindInt64(BoundPath());
    if (!value)
        return;
    mSelectedIndex = NearestIndex(*value);
    ShowText(LongToString(static_cast<int32_t>(*value) / divisor));
}

void DSpinner::AttachedToWindow()
{
    DLabel::AttachedToWindow();
    SetUpperCase(true);
}

void DSpinner::MouseDoubleClick(DPoint, int)
{
    if (!HasDisabledLook() && !IsEditing()) {
        // The first click's release may have made the box hold the keys, so they are let go before
        // typing begins.
        HoldKeys(false);
        BeginEditing();
    }
}

// While the keys are held, this hears every press of the window, and any press but on the box lets them go.
void DSpinner::MouseDown(DPoint point, int)
{
    // Comes first, because the grey of a refused key would otherwise pass for a disabled node
    // below and block the drag.
    EndRefusal();
    if (mHoldsKeys && !BoundsContain(point)) {
        HoldKeys(false);
    } else if (IsEditing()) {
        if (BoundsContain(point))
            return;
        CommitTyping();
        EndEditing();
    } else if (!HasDisabledLook() && !IsDraggingVertically()) {
        mDragStepped = false;
        BeginVerticalDrag(point);
        SendBeginEdit();
    }
}

// Also when the node was disabled meanwhile: the drag must not outlast the button.
void DSpinner::MouseUp(DPoint, int)
{
    // EndVerticalDrag also tells whether a drag was under way, so an end of edit is sent only for
    // a begun one.
    if (IsEditing() || !EndVerticalDrag())
        return;
    SendEndEdit();
    // Digits or a Return typed after a click are meant for the box, and must not start a recording: a digit begins
    // the typing that a double click would.
    if (!mDragStepped && !HasDisabledLook())
        HoldKeys(true);
}

void DSpinner::HoldKeys(bool hold)
{
    if (mHoldsKeys == hold)
        return;
    mHoldsKeys = hold;
    SetKeyFocus(hold);
    SetMouseListener(hold);
}

void DSpinner::KeyDown(char key)
{
    // The digit falls through to the branch below and becomes the first one typed.
    if (mHoldsKeys && IsDigit(key)) {
        HoldKeys(false);
        BeginEditing();
    }
    if (IsEditing()) {
        DLabel::KeyDown(key);
        return;
    }
    if (mHoldsKeys && key == kCharEscape) {
        HoldKeys(false);
        return;
    }
    // The look is saved for the first refused key only. A second key during the grey just restarts
    // the count, or the grey itself would be saved as the look to restore.
    if (mRefusalTicks == 0) {
        mLookBeforeRefusal = HasDisabledLook();
        SetDisabledLook(true);
        SetTimer(true);
    }
    mRefusalTicks = kRefusalTicks;
}

void DSpinner::EndRefusal()
{
    if (std::exchange(mRefusalTicks, 0) == 0)
        return;
    SetTimer(false);
    SetDisabledLook(mLookBeforeRefusal);
}

void DSpinner::Timer()
{
    if (IsEditing() || mRefusalTicks == 0) {
        DLabel::Timer();
        return;
    }
    // A count of 4 falls to 1 in three ticks, and the fourth restores the look.
    if (mRefusalTicks == 1)
        EndRefusal();
    else
        --mRefusalTicks;
}

void DSpinner::MouseMoved(DPoint point, int)
{
    if (!IsDraggingVertically() || IsEditing())
        return;
    // From 0.8, a rise of 1 at a scale of 0.5 gives 1.3 and one step up. Floor also makes crossing
    // from 0.2 to -0.3 a step down, where truncation would see no change. The fraction carries
    // over to the next drag.
    const float before = std::floor(mDragPosition);
    mDragPosition += TakeRise(point) * mDragScale;
    if (const float after = std::floor(mDragPosition); after != before)
        Step(after > before ? 1 : -1);
}

void DSpinner::TargetChanged()
{
    EndRefusal();
    HoldKeys(false);
    EndVerticalDrag();
    AbandonEditing();
    if (const auto* parameter = Target<DControlIntNode>()) {
        mMinimum = parameter->GetMinimum();
        mMaximum = parameter->GetMaximum();
    }
    if (Target())
        TargetValueChanged(TargetState());
}

void DSpinner::Step(int direction)
{
    mDragStepped = true;
    if (!mValues.empty()) {
        SelectIndex(mSelectedIndex + direction);
        return;
    }
    // Steps from the node's own value, not the shown text, which may be divided. With a step of 5
    // and a maximum of 100, 98 goes to 100.
    const DMessagePtr state = TargetState();
    if (const auto value = state->FindInt64(BoundPath())) {
        state->SetInt64(BoundPath(), std::max(std::min(*value + direction * mStep, mMaximum), mMinimum));
        SendToTarget(state);
    }
}

void DSpinner::SendValue(int64_t value)
{
    SendToTarget(MakeMessage(kMsgReadState, {{BoundPath(), value}}));
}

// Of two that are equally near, the earlier.
int64_t DSpinner::NearestIndex(int64_t value) const
{
    const auto nearer = [value](int64_t a, int64_t b) { return std::abs(a - value) < std::abs(b - value); };
    // For 30 in the list 10, 20, 40 this gives index 1. An empty list gives 0.
    return std::min_element(mValues.begin(), mValues.end(), nearer) - mValues.begin();
}

} // namespace marrowfen
