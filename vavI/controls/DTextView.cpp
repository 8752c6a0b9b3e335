/*
 * Edits a string and draws it as wrapped lines, which Relayout rebuilds after changes of text or
 * font. The lines keep their spaces and returns, so a byte index into the text can be turned into
 * a line and a column by subtracting line lengths. Widths come from a bitmap context that is made
 * on the first attachment; before that they are all 0 and nothing wraps. A click inside starts the
 * timer, the key focus and the mouse listening together, and StopEditing ends all three.
 */
#include "controls/DTextView.h"

#include "controls/FitText.h"
#include "controls/Typing.h"
#include "foundation/StringUtilities.h"
#include "windowing/graphics/DBitmapContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kFirstFace[] = "ZiduBold";
constexpr float kFirstSize = 2.0f;
constexpr DColor kInk{0, 0, 0, 255};
constexpr float kCaretWidth = 0.1f;

} // namespace

DTextView::DTextView(const std::string& name, const DRect& frame) : DView(name, frame)
{
    SetFont(kFirstFace, kFirstSize);
}

DTextView::~DTextView() = default;

void DTextView::SetText(const std::string& text)
{
    mText = ReplaceAll(text, "\n", "\r");
    mCaret = mText.size();
    Relayout();
    Invalidate();
}

void DTextView::SetFont(const std::string& face, float size)
{
    Font().SetFace(face);
    Font().SetSize(size);
    // The difference leaves out the blank margins around a single letter, and half of what remains
    // is the margin on the left. If "a" measures 1.2 and "aa" 2.2, the advance is 1.0 and the
    // offset 0.1.
    const float advance = WidthOf("aa") - WidthOf("a");
    mStartOffset = (WidthOf("a") - advance) / 2;
    Relayout();
}

void DTextView::SetMaxLines(int limit)
{
    if (mLineLimit == kNoLimit)
        mLineLimit = limit;
}

void DTextView::AttachedToWindow()
{
    if (mMeasuringContext)
        return;
    mMeasuringContext = std::make_unique<DBitmapContext>(1, 1, GraphicsContext(), GraphicsContext()->GetScale());
    // Repeats the constructor's call now that widths can be measured, which sets the caret offset
    // and wraps the text. The face is copied because FontFace returns a reference into the font
    // that SetFont changes.
    SetFont(std::string(FontFace()), Font().Size());
    SetMaxLines(static_cast<int>(Frame().height / Font().Size()));
}

void DTextView::DetachedFromWindow()
{
    StopEditing();
}

// Layout

float DTextView::WidthOf(const std::string& text) const
{
    // Returns are kept in the lines but take up no width.
    return mMeasuringContext ? mMeasuringContext->StringWidth(ReplaceAll(text, "\r", ""), Font()) : 0.0f;
}

void DTextView::Relayout()
{
    mLines.clear();
    for (const std::string& paragraph : SplitParagraphs())
        WrapLines(paragraph);
}

std::vector<std::string> DTextView::SplitParagraphs() const
{
    std::vector<std::string> paragraphs = Split(mText, kCharReturn);
    // Puts back the return that Split took away. The last paragraph gets one too, which leaves the
    // caret a place at the very end of the text.
    for (std::string& paragraph : paragraphs)
        paragraph += kCharReturn;
    return paragraphs;
}

void DTextView::WrapLines(const std::string& paragraph)
{
    const float lineWidth = Bounds().width;
    float filled = 0.0f;
    const auto place = [&](const std::string& piece, bool onNewLine) {
        if (onNewLine) {
            mLines.emplace_back();
            filled = 0.0f;
        }
        mLines.back() += piece;
        filled += WidthOf(piece);
    };

    mLines.emplace_back();
    for (std::string word : Split(paragraph, ' ')) {
        if (!word.ends_with(kCharReturn))
            word += ' ';
        while (!word.empty() && WidthOf(word) > lineWidth) {
            // Cuts up a word that is wider than a whole line. With a width of 10 and letters of 1,
            // a word of 12 letters and its space gives a piece of 9, and the remaining 4 go on the
            // next line.
            const size_t length = LengthThatFits(word);
            place(word.substr(0, length), filled > 0);
            word.erase(0, length);
            // Marks the line as full, so that what remains starts a new one. A lone return has no
            // width and still stays on this line.
            filled = lineWidth;
        }
        place(word, !word.empty() && filled + WidthOf(word) > lineWidth);
    }
}

// One character at the least, or a view that is narrower than a letter would never finish.
size_t DTextView::LengthThatFits(const std::string& word) const
{
    // The search needs a test that is true for the whole word, which holds because WrapLines asks
    // only about words wider than the line. It finds the first length that is too wide, and the
    // character boundary before it is the one that fits.
    const size_t tooWide =
        FirstPositionWhere(word, [&](size_t length) { return WidthOf(word.substr(0, length)) >= Bounds().width; });
    return std::max(CharacterBefore(word, tooWide), CharacterAfter(word, 0));
}

DPoint DTextView::CaretPosition(size_t index) const
{
    size_t line = 0;
    // An index at the end of a line belongs to the start of the next. For "ab\rcd" the lines are 3
    // bytes each, so index 3 becomes column 0 of the second line and index 5 its column 2.
    while (line + 1 < mLines.size() && index >= mLines[line].size())
        index -= mLines[line++].size();
    const float x = index > 0 ? WidthOf(mLines[line].substr(0, index)) : mStartOffset;
    return {x, static_cast<float>(line + 1) * Font().LineHeight()};
}

// Editing

void DTextView::MouseDown(DPoint point, int)
{
    if (!BoundsContain(point) && mEditing) {
        // Editing is over before the observers hear of it, so one that asks IsEditing gets false.
        StopEditing();
        SendContents();
    } else if (BoundsContain(point) && mEditable) {
        StartEditing();
    }
}

// Listening is how a click anywhere else comes to end the editing.
void DTextView::StartEditing()
{
    mEditing = true;
    // Starting from 0 shows the caret at once. It stays at its old index, as the click does not
    // place it.
    mBlinkTicks = 0;
    SetTimer(true);
    SetKeyFocus(true);
    SetMouseListener(true);
    Invalidate();
}

void DTextView::StopEditing()
{
    mEditing = false;
    SetKeyFocus(false);
    SetMouseListener(false);
    SetTimer(false);
    Invalidate();
}

void DTextView::SendContents()
{
    const DMessagePtr contents = MakeMessage(kMsgReadState);
    WriteState(contents);
    contents->SetString(kKeyContents, mText);
    NotifyObservers(contents);
}

void DTextView::KeyDown(char key)
{
    if (!IsTypable(key))
        return;
    if (key >= kCharLeft && key <= kCharDown) {
        // The order must match the key codes, which are taken to run without a gap from kCharLeft
        // to kCharDown.
        constexpr CaretMove kMoves[] = {CaretMove::Left, CaretMove::Right, CaretMove::Up, CaretMove::Down};
        MoveCaret(kMoves[key - kCharLeft]);
        return;
    }
    if (key == kCharBackspace)
        EraseBeforeCaret();
    else
        Insert(key);
    mBlinkTicks = 0;
    Invalidate();
}

void DTextView::Insert(char character)
{
    mText.insert(mCaret++, 1, character);
    Relayout();
    // Tries the character first and takes it out again if the text then reaches the limit. With a
    // limit of 7, a character that would begin the seventh line is refused.
    if (mLineLimit != kNoLimit && std::ssize(mLines) >= mLineLimit) {
        mText.erase(--mCaret, 1);
        Relayout();
    }
}

// The line limit is not asked: a text that came in too long could otherwise never be shortened.
void DTextView::EraseBeforeCaret()
{
    // Removes a whole character: with the caret after a two-byte letter, both bytes go. At the
    // start of the text nothing is erased.
    const size_t start = CharacterBefore(mText, mCaret);
    mText.erase(start, mCaret - start);
    mCaret = start;
    Relayout();
}

void DTextView::MoveCaret(CaretMove move)
{
    // Up and down leave the index alone and only restart the blinking.
    if (move == CaretMove::Left)
        mCaret = CharacterBefore(mText, mCaret);
    else if (move == CaretMove::Right)
        mCaret = CharacterAfter(mText, mCaret);
    mBlinkTicks = 0;
    Invalidate();
}

// Drawing

void DTextView::Timer()
{
    // Repaints only when the caret changes: it shows for ticks 0 to 9, hides from 10 to 19, and so
    // on.
    if (++mBlinkTicks % kTicksPerBlink == 0)
        Invalidate();
}

void DTextView::Draw(const DRect&)
{
    DGraphicsContext& context = *GraphicsContext();
    if (mBackgroundImage)
        context.DrawBitmapAtPoint(*mBackgroundImage, WindowFrame().Origin());

    DGraphicsState state = DrawingState();
    state.strokeColor = state.fillColor = kInk;
    state.lineWidth = kCaretWidth;
    const DScopedState pushed(context, state);
    DRect row{0, 0, Bounds().width, Font().LineHeight()};
    for (const std::string& line : mLines) {
        context.DrawString(ReplaceAll(line, "\r", ""), ToWindow(row), Font());
        row.y += row.height;
    }
    if (mEditing && mEditable && mBlinkTicks / kTicksPerBlink % 2 == 0)
        DrawCaret();
}

void DTextView::DrawCaret()
{
    const DPoint foot = CaretPosition(mCaret);
    // The position is on the baseline, so the caret reaches up from it by one font size.
    GraphicsContext()->StrokeRect(ToWindow({foot.x, foot.y - Font().Size(), kCaretWidth, Font().Size()}));
}

} // namespace marrowfen
