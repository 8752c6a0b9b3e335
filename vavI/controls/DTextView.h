#pragma once

#include "windowing/views/DView.h"

namespace marrowfen {

class DBitmapContext;

/// A small editor of several lines. A click inside starts the editing and a click anywhere else ends it; only then do
/// its observers get the text, under kKeyContents. Paragraphs are separated by return characters.
class DTextView : public DView {
public:
    DTextView(const std::string& name, const DRect& frame);
    ~DTextView() override;

    /// Line feeds become returns, and the caret goes to the end. Nothing is sent.
    void SetText(const std::string& text);
    const std::string& Text() const { return mText; }

    void SetFont(const std::string& face, float size);
    const std::string& FontFace() const { return Font().Face(); }
    void SetEditable(bool editable) { mEditable = editable; }

    /// Typing never makes the text this many lines long. Only the first limit counts, and attaching sets one.
    void SetMaxLines(int limit);

    /// The bitmap is borrowed.
    void SetBackground(const DBitmap* background) { mBackgroundImage = background; }

    bool IsEditing() const { return mEditing; }
    /// Gives up the keyboard without telling the observers.
    void StopEditing();

    /// As they are drawn. Each keeps its trailing spaces, and a paragraph's last one ends with a return.
    std::vector<std::string> Lines() const { return mLines; }
    void Relayout();

    /// Where the caret stands before the byte with that index: y is the baseline.
    DPoint CaretPosition(size_t index) const;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MoveCaret(CaretMove move) override;
    void KeyDown(char key) override;
    void Timer() override;

private:
    static constexpr int kNoLimit = -1;

    float WidthOf(const std::string& text) const;
    std::vector<std::string> SplitParagraphs() const;
    void WrapLines(const std::string& paragraph);
    size_t LengthThatFits(const std::string& word) const;

    void StartEditing();
    void SendContents();
    void Insert(char character);
    void EraseBeforeCaret();
    void DrawCaret();

    std::string mText;
    std::vector<std::string> mLines;
    size_t mCaret = 0;
    float mStartOffset = 0.0f;
    int mBlinkTicks = 0;
    int mLineLimit = kNoLimit;
    bool mEditable = true;
    bool mEditing = false;
    const DBitmap* mBackgroundImage = nullptr;
    std::unique_ptr<DBitmapContext> mMeasuringContext;
};

} // namespace marrowfen
