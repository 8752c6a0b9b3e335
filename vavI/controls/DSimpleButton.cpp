/*
 * Turns a node's string into one of five looks, each with its own frame, and turns clicks into new
 * strings for the node. A press changes only between the idle and pressed looks of one side;
 * TargetValueChanged changes sides when the node reports. The strings and the frame table are read
 * on attaching to a window, before the node's state is shown.
 */
#include "controls/DSimpleButton.h"

#include "controls/ControlsMessages.h"
#include "foundation/parameters/ParameterKeys.h"

namespace marrowfen {

namespace {

constexpr int kNoFrame = -1;

// A strip of three: off, pressed, on.
constexpr std::array<int, 5> kStandardFrames{0, 1, 2, 1, 0};

} // namespace

DSimpleButton::DSimpleButton(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
    // The frame table is still all zeros, so this loads frame 0.
    DSimpleButton::SetState(Look::OffIdle);
}

void DSimpleButton::AttachedToWindow()
{
    const auto fillIn = [&](std::string& value, const char* key) {
        if (value.empty())
            value = Description()->StringOr(key);
    };
    fillIn(mOnString, kKeyOnString);
    fillIn(mOffString, kKeyOffString);
    fillIn(mSpecialString, "Special");
    ReadFrameTable();
    // Loads the face again, now that the frame table has been read.
    SetState(Look::OffIdle);
    DPanelControl::AttachedToWindow();
    TargetChanged();
}

void DSimpleButton::ReadFrameTable()
{
    const DMessage& description = *Description();
    if (description.FindString("StandardImageStates") || description.Int32Or("EndOffIdle", 0) == kNoFrame) {
        mFrames = kStandardFrames;
        return;
    }

    // A state that is not named repeats the one read before it.
    int32_t frame = 0;
    // With only StartOffIdle 0 and StartOnIdle 2 given, the other three looks get 2. A -1 takes
    // the fallback instead, and stays in `frame`, so a missing key after it takes its own fallback
    // too. The idle looks are read first because they are those fallbacks.
    const auto read = [&](const char* key, int insteadOfNone) {
        description.GetInt32(key, frame);
        return frame == kNoFrame ? insteadOfNone : frame;
    };
    FrameOf(Look::OffIdle) = read("StartOffIdle", kNoFrame);
    FrameOf(Look::OnIdle) = read("StartOnIdle", kNoFrame);
    FrameOf(Look::OnPressed) = read("StartOnPressed", FrameOf(Look::OnIdle));
    FrameOf(Look::OffPressed) = read("StartOffPressed", FrameOf(Look::OffIdle));
    FrameOf(Look::Special) = read("StartSpecial", FrameOf(Look::OffIdle));
}

void DSimpleButton::SetState(Look state)
{
    mState = state;
    const int frame = FrameOf(state);
    if (frame < FrameCount(ImageKind::Mask))
        LoadMask(frame);
    LoadFrame(ImageKind::Visual, frame, mFace);
    Invalidate();
}

void DSimpleButton::ShowPressed(bool pressed)
{
    if (IsOn())
        SetState(pressed ? Look::OnPressed : Look::OnIdle);
    else if (mState != Look::Special)
        SetState(pressed ? Look::OffPressed : Look::OffIdle);
}

void DSimpleButton::Draw(const DRect&)
{
    DrawFrame(mFace);
}

void DSimpleButton::MouseDown(DPoint point, int)
{
    if (mLocked || !HitTest(point))
        return;
    mPressed = true;
    SetMouseListener(true);
    // The value goes out before the pressed look is shown, since SendValue may itself call
    // ShowPressed(false).
    if (Target() && mSendsOnPress)
        SendValue();
    ShowPressed(true);
}

void DSimpleButton::MouseUp(DPoint point, int)
{
    if (!mPressed)
        return;
    // A release off the button sends nothing but still ends the press.
    if (Target() && !mSendsOnPress && HitTest(point))
        SendValue();
    ShowPressed(false);
    EndPress();
}

void DSimpleButton::EndPress()
{
    SetMouseListener(false);
    mPressed = false;
}

void DSimpleButton::SendValue()
{
    const DMessagePtr change = MakeMessage(kMsgReadState);
    const std::string& value = IsOn() ? mOffString : mOnString;
    if (value == kNoValue)
        ShowPressed(false);
    else if (mState != Look::Special)
        change->SetString(BoundPath(), value);
    SendBeginEdit();
    SendToTarget(change);
    SendEndEdit();
}

void DSimpleButton::Handle(const DMessagePtr& message)
{
    DPanelControl::Handle(message);
    if (message->What() == kMsgEnabled || message->What() == kMsgDisabled)
        TargetValueChanged(TargetState());
}

void DSimpleButton::TargetValueChanged(const DMessagePtr& notice)
{
    if (!Target())
        return;
    // The disabled key takes precedence over a value in the same notice. The side is then read
    // from the node's full state, as the notice may lack the value; a missing one counts as off.
    if (const auto disabled = notice->FindInt32(BoundPath() + kSuffixDisabled)) {
        mLocked = *disabled != 0;
        const bool on = TargetState()->FindString(BoundPath()) == mOnString;
        SetState(mLocked ? Look::Special : on ? Look::OnIdle : Look::OffIdle);
    } else if (const auto value = notice->FindString(BoundPath()); value && !mLocked) {
        SetState(*value == mOnString ? Look::OnIdle : *value == mSpecialString ? Look::Special : Look::OffIdle);
    }
}

void DSimpleButton::TargetChanged()
{
    EndPress();
    ShowPressed(false);
    // Unlocked first, because a locked button would ignore the new node's value if its state has
    // no disabled key.
    mLocked = false;
    TargetValueChanged(TargetState());
}

} // namespace marrowfen
