#include "controls/DCommandButton.h"

namespace marrowfen {

namespace {

constexpr char kNoCommand[] = "None";

} // namespace

DCommandButton::DCommandButton(const std::string& name, DPanelResourcePtr resource, int index)
    : DButton(name, std::move(resource), index)
{
    SetCommand(kNoCommand, false);
}

void DCommandButton::SetCommand(const std::string& command, bool actsOnPress)
{
    mCommand = command;
    mActsOnPress = actsOnPress;
    mCommandMessage = MakeCommand(command, {{kKeyCommandButton, this}});
}

void DCommandButton::HandleCommand(const std::string& command, const DMessagePtr&)
{
    if (command != kCmdAck || !mWaiting)
        return;
    mWaiting = false;
    EndPress();
}

void DCommandButton::Activate(bool on)
{
    if (on)
        SendToTarget(mCommandMessage);
}

void DCommandButton::AttachedToWindow()
{
    DButton::AttachedToWindow();
    const auto trigger = Description()->FindString("SendMessage");
    if (!trigger)
        return;
    if (const auto command = Description()->FindString("Message"); command && mCommand == kNoCommand)
        SetCommand(*command, mActsOnPress);
    if (trigger->empty())
        mActsOnPress = true;
}

// An acknowledgement that is still queued is dropped when the button leaves its window's looper.
void DCommandButton::DetachedFromWindow()
{
    mWaiting = false;
    EndPress();
}

// A listener hears clicks even where it cannot be seen.
void DCommandButton::Hidden()
{
    if (IsMouseListener())
        SetCursor(CursorType::Arrow);
    EndPress();
}

void DCommandButton::MouseDown(DPoint point, int)
{
    if (mWaiting || !IsVisible())
        return;
    SetCursor(CursorType::Arrow);
    LoadMask(CurrentFrame());
    if (!Target() || !HitTest(point))
        return;
    SetState(Look::OffPressed);
    SetMouseListener(true);
    mPressed = true;
    if (mActsOnPress)
        SendCommand();
}

void DCommandButton::MouseUp(DPoint point, int)
{
    if (!mPressed || mWaiting)
        return;
    EndPress();
    SetCursor(CursorType::Arrow);
    if (Target() && !mActsOnPress && HitTest(point))
        SendCommand();
}

// The button listens while the pointer is over it, so that it learns when to give the cursor back.
void DCommandButton::MouseMoved(DPoint point, int)
{
    const bool inside = BoundsContain(point);
    if (mPressed && !inside)
        EndPress();
    SetMouseListener(inside);
    SetCursor(inside ? CursorType::PointingHand : CursorType::Arrow);
}

void DCommandButton::TargetChanged()
{
    // A node that goes away takes its queued commands with it, and will never answer.
    if (!Target())
        mWaiting = false;
    if (mPressed)
        EndPress();
}

void DCommandButton::SendCommand()
{
    SendBeginEdit();
    mWaiting = true;
    const DNodeRef self(this);
    SendToTarget(mCommandMessage);
    // A node without a running looper has acted by now, and its command may have deleted this button.
    if (self)
        SendEndEdit();
}

void DCommandButton::EndPress()
{
    mPressed = false;
    SetState(Look::OffIdle);
    LoadMask(CurrentFrame());
    SetMouseListener(false);
}

} // namespace marrowfen
