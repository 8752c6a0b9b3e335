#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// How a label is edited.
enum LabelFlags : int {
    /// Return commits, and the editing goes on.
    LabelKeepEditing = 0x01,
    /// What was typed stays on show, a click places the caret, and Return clears it.
    LabelEntryField = 0x04,
    LabelCommitEmpty = 0x08,
    /// Return and Tab have the panel move the editing to the next view.
    LabelFocusChain = 0x10,
    LabelPassword = 0x20,
    /// A long text is not cut short; while it is typed, its end stays in view.
    LabelScroll = 0x40,
    LabelDigitsOnly = 0x80,
};

/// Shows a line of text from a string node over its image, inside the bright part of its mask. If it is editable, a
/// click starts an empty text that replaces the node's value when it is committed.
class DLabel : public DPanelControl {
public:
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCentre = 1;

    DLabel(const std::string& name, DPanelResourcePtr resource, int index, int flags = 0);

    void SetEditable(bool editable) { mEditable = editable; }
    void SetMaxLength(int length) { mMaxLength = length; }
    void SetNextView(const std::string& name) { mNextView = name; }
    void SetAlignment(int alignment) { mAlignment = alignment; }
    void SetUpperCase(bool upperCase) { mUpperCase = upperCase; }
    void SetTextColor(DColor color) { mColor = color; }
    void SetFontName(const std::string& name) { Font().SetFace(name); }

    /// A negative size is the height of the text rectangle.
    void SetFontSize(float size);

    /// Shows the second visual frame, if there is one, and ignores clicks.
    void SetDisabledLook(bool disabled);
    bool HasDisabledLook() const { return mDisabledLook; }

    bool IsEditing() const { return mEditing; }
    const DRect& TextRect() const { return mTextRect; }

    /// What is drawn now: the text or what was typed, cut short, scrolled or masked.
    std::string ShownText() const;

    virtual void BeginEditing();
    virtual void EndEditing();
    virtual std::string EditText() const { return mEditText; }
    virtual std::string Text() const { return mText; }

    /// Also sends the text to the target.
    virtual void SetText(const std::string& text);

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void Activate(bool on) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(const DRect& update) override;

    /// A disabled label has a look of its own instead of the shade.
    void DrawOverChildren(const DRect&) override {}
    void MouseDown(DPoint point, int buttons) override;
    void MoveCaret(CaretMove move) override;
    void KeyDown(char key) override;
    void Timer() override;
    void TargetChanged() override;

protected:
    /// Changes the text without telling the target.
    void ShowText(const std::string& text);

    /// Ends the editing, if any, without committing. The node whose edit it was is told, bound or not.
    void AbandonEditing();

    /// Commits what was typed, unless that is nothing and the flags do not ask for it.
    void CommitTyping();

private:
    bool HasFlag(LabelFlags flag) const { return (mFlags & flag) != 0; }
    void TakeKeyboard();
    void ReleaseKeyboard();
    void ClickEntryField(DPoint point);
    void PressReturn();
    void RequestNextView();
    void Insert(char character);

    void ReadColor();
    std::string Masked(const std::string& text) const;
    float WidthOf(const std::string& text) const;
    std::string CutToFit(std::string text) const;
    size_t ScrolledOut() const;
    void DrawCaret();

    DBitmap mImage;
    DRect mTextRect;
    std::string mText;
    DColor mColor{0, 0, 0, 255};
    std::string mNextView;
    int mAlignment = kAlignCentre;
    float mFontSize = -1.0f;
    size_t mCaret = 0;
    bool mEditing = false;
    bool mEditable;
    bool mDisabledLook = false;
    bool mUpperCase = false;
    std::string mEditText;
    DNodeRef mEditedNode;
    int mMaxLength = 255;
    int mFlags;
    int mBlinkTicks = 0;
};

} // namespace marrowfen
