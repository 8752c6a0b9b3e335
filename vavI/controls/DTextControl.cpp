/*
 * Wraps a DTextView that is created on the first attachment and carries text between it and a
 * string node. Node changes arrive through TargetValueChanged; finished edits come back through
 * Handle, since the control observes the view. mShownNode remembers which node the text on show
 * belongs to, so that a change of target can still write to the old one.
 */
#include "controls/DTextControl.h"

#include "controls/DTextView.h"

namespace marrowfen {

namespace {

constexpr float kFontSize = 1.2f;
constexpr int kLineLimit = 7;

} // namespace

void DTextControl::SetEditable(bool editable)
{
    mEditable = editable;
    if (mTextView)
        mTextView->SetEditable(editable);
}

void DTextControl::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    if (!mTextView) {
        LoadFrame(ImageKind::Visual, 0, mBackgroundImage);
        auto view = std::make_unique<DTextView>(Name(), Bounds());
        view->SetFont(std::string(view->FontFace()), kFontSize);
        // Must come before AddView: the first limit counts, and attaching would set one from the
        // height. With 7, typing stops at six lines.
        view->SetMaxLines(kLineLimit);
        view->SetBackground(&mBackgroundImage);
        view->SetEditable(mEditable);
        view->SetTransparent(true);
        view->AddObserver(this);
        mTextView = AddView(std::move(view));
    }
    TargetChanged();
}

void DTextControl::TargetChanged()
{
    if (!mTextView)
        return;
    // The song can move on to another riff in mid-sentence. What was typed belongs to the one that it left.
    if (mTextView->IsEditing()) {
        // StopEditing tells no observer, so the text has to be written here by hand.
        mTextView->StopEditing();
        WriteText(mShownNode.Get(), mTextView->Text());
    }
    mShownNode = Target();
    TargetValueChanged(TargetState());
}

void DTextControl::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto text = notice->FindString(BoundPath()); text && mTextView)
        mTextView->SetText(*text);
}

void DTextControl::Handle(const DMessagePtr& message)
{
    if (const auto text = message->FindString(kKeyContents))
        WriteText(Target(), *text);
    DPanelControl::Handle(message);
}

void DTextControl::WriteText(DNode* node, const std::string& text)
{
    // Without a node there is nowhere to keep the text, and it is not sent.
    if (!node)
        return;
    // The node has the new text before the end of the change is announced.
    node->ReadState(MakeMessage(kMsgReadState, {{node->Path(), text}}));
    SendToNode(node, MakeEditMessage(kMsgUserChangeEnded, node->Path()));
}

} // namespace marrowfen
