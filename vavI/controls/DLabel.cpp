/*
 * Takes typing for a string node and keeps two texts apart: the node's text, and the text being
 * typed, which reaches the node only when it is committed. Taking the keyboard claims focus, the
 * mouse and the blink timer together, and releasing it gives all three back. Editing is abandoned
 * when the target changes or the label leaves its window. Throughout, the caret must stay between
 * 0 and the length of the typed text, as erase and insert throw beyond it.
 */
#include "controls/DLabel.h"

#include "controls/ControlsMessages.h"
#include "controls/Typing.h"
#include "foundation/StringUtilities.h"
#include "foundation/parameters/DControlNode.h"

namespace marrowfen {

DLabel::DLabel(const std::string& name, DPanelResourcePtr resource, int index, int flags)
    : DPanelControl(name, std::move(resource), index),
      mEditable(Description()->Int64Or("Editable", 0) != 0),
      mFlags(flags)
{
    SetFontName("Impact");
}

void DLabel::SetText(const std::string& text)
{
    mText = text;
    SendToTarget(MakeMessage(kMsgReadState, {{BoundPath(), text}}));
}

void DLabel::ShowText(const std::string& text)
{
    mText = text;
    Invalidate();
}

void DLabel::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgViewNotice)
        DPanelControl::Handle(message);
}

void DLabel::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto text = notice->FindString(BoundPath()); text && Target())
        ShowText(*text);
}

void DLabel::TargetChanged()
{
    // The old edit is closed first, through the node remembered at its start, since the target may
    // already be another one.
    AbandonEditing();
    if (!Target())
        return;
    // The qualified call bypasses overrides, so a derived label that ignores later notices still
    // gets its text here.
    DLabel::TargetValueChanged(TargetState());
    const auto* parameter = Target<DControlNode>();
    SetDisabledLook(parameter && parameter->IsDisabled());
}

void DLabel::DetachedFromWindow()
{
    AbandonEditing();
}

void DLabel::Activate(bool on)
{
    if (on) {
        BeginEditing();
    } else {
        SetText(EditText());
        EndEditing();
    }
}

void DLabel::BeginEditing()
{
    TakeKeyboard();
    mEditText.clear();
    mCaret = 0;
    SendBeginEdit();
}

void DLabel::EndEditing()
{
    ReleaseKeyboard();
    SendEndEdit();
}

void DLabel::AbandonEditing()
{
    if (!mEditing)
        return;
    ReleaseKeyboard();
    if (DNode* edited = mEditedNode.Get())
        SendToNode(edited, MakeEditMessage(kMsgUserChangeEnded, edited->Path()));
}

void DLabel::CommitTyping()
{
    if (!mEditText.empty() || HasFlag(LabelCommitEmpty))
        SetText(mEditText);
}

// Listening is how a click outside the label comes to end the editing.
void DLabel::TakeKeyboard()
{
    SetMouseListener(true);
    SetTimer(true);
    SetKeyFocus(true);
    mBlinkTicks = 0;
    mEditing = true;
    mEditedNode = Target();
    Invalidate();
}

void DLabel::ReleaseKeyboard()
{
    SetTimer(false);
    SetMouseListener(false);
    SetKeyFocus(false);
    mEditing = false;
    Invalidate();
}

void DLabel::MouseDown(DPoint point, int)
{
    if (!mEditable || mDisabledLook)
        return;
    if (HasFlag(LabelEntryField)) {
        ClickEntryField(point);
    } else if (!mEditing) {
        BeginEditing();
    } else if (!BoundsContain(point)) {
        CommitTyping();
        EndEditing();
    }
}

void DLabel::ClickEntryField(DPoint point)
{
    // Leaving an entry field does not commit, and what was typed is kept.
    if (mEditing && !BoundsContain(point)) {
        EndEditing();
        return;
    }
    // ScrolledOut returns 0 unless editing is on, so the keyboard is taken before the click is
    // measured.
    if (!mEditing)
        TakeKeyboard();
    const size_t first = ScrolledOut();
    mCaret = first;
    // The caret passes each character whose right edge lies left of the click: with characters 5
    // wide, an unscrolled text starting at 0 and a click at 12, the edges 5 and 10 are passed and
    // 15 is not, so it stops at 2.
    while (mCaret < mEditText.size() &&
           mTextRect.x + WidthOf(Masked(mEditText.substr(first, mCaret + 1 - first))) < point.x)
        ++mCaret;
    Invalidate();
}

void DLabel::MoveCaret(CaretMove move)
{
    if (move == CaretMove::DeleteForward) {
        mEditText.erase(mCaret, 1);
    } else if (move == CaretMove::Left || move == CaretMove::Right) {
        if (move == CaretMove::Left && mCaret > 0)
            --mCaret;
        else if (move == CaretMove::Right && mCaret < mEditText.size())
            ++mCaret;
        mBlinkTicks = 0;
    }
    Invalidate();
}

void DLabel::KeyDown(char key)
{
    if (!IsTypable(key))
        return;
    if (key >= kCharLeft && key <= kCharDown) {
        // Arrow keys end here, so they are never inserted; up and down do nothing, and a password
        // label ignores all four.
        if (!HasFlag(LabelPassword) && key <= kCharRight)
            MoveCaret(key == kCharLeft ? CaretMove::Left : CaretMove::Right);
        return;
    }
    // Restarting the count makes the caret visible right after a key.
    mBlinkTicks = 0;
    Invalidate();
    if (key == kCharBackspace) {
        if (mCaret > 0)
            mEditText.erase(--mCaret, 1);
    } else if (key == kCharReturn) {
        PressReturn();
    } else if (key == kCharEscape) {
        EndEditing();
    } else if (key == kCharTab && HasFlag(LabelFocusChain)) {
        RequestNextView();
    } else {
        Insert(key);
    }
}

void DLabel::PressReturn()
{
    // The text is sent while the edit is still open; an entry field then clears itself and sends
    // an empty text after it.
    CommitTyping();
    if (!HasFlag(LabelKeepEditing))
        EndEditing();
    if (HasFlag(LabelEntryField)) {
        mCaret = 0;
        mEditText.clear();
        SetText("");
    }
    if (HasFlag(LabelFocusChain))
        RequestNextView();
}

void DLabel::RequestNextView()
{
    SendMessage(ParentView(), MakeMessage(kMsgValueChanged, {{kKeyOldView, Name()}, {kKeyNextView, mNextView}}));
}

// A Tab outside a focus chain comes here too: no control character belongs in a name, which may become a file name.
void DLabel::Insert(char character)
{
    if (IsControlCharacter(character))
        return;
    // std::ssize is signed, so a limit of 0 or less refuses every character instead of turning
    // into a huge number.
    if ((IsDigit(character) || !HasFlag(LabelDigitsOnly)) && std::ssize(mEditText) < mMaxLength)
        mEditText.insert(mCaret++, 1, character);
}

} // namespace marrowfen
