/*
 * Lays out and paints a label. Attachment takes the text rectangle from the mask, and font size,
 * cutting and scrolling depend on it. ShownText picks the typed or the stored text, trims and
 * masks it, and Draw puts it over the image, with a caret that the timer makes blink.
 */
#include "controls/DLabel.h"

#include "controls/FitText.h"
#include "controls/Typing.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kMaskCharacter = '*';
constexpr float kLeastTextInset = 0.2f;
constexpr float kTextLineWidth = 0.1f;
constexpr float kCaretWidth = 0.2f;

// The part of its rectangle that a scrolling text may fill.
constexpr float kScrollLimit = 0.8f;

} // namespace

void DLabel::SetFontSize(float size)
{
    mFontSize = size;
    Font().SetSize(size < 0 ? mTextRect.height : size);
}

void DLabel::SetDisabledLook(bool disabled)
{
    mDisabledLook = disabled;
    if (LoadFrame(ImageKind::Visual, disabled ? 1 : 0, mImage))
        Invalidate();
}

void DLabel::AttachedToWindow()
{
    LoadFrame(ImageKind::Visual, 0, mImage);
    SetDisabledLook(mDisabledLook);
    ReadColor();
    DPanelControl::AttachedToWindow();
    LoadMask(0);
    mTextRect = MaskBounds();
    if (mTextRect.x == 0)
        mTextRect.x = kLeastTextInset;
    // A negative size means the height of the text rectangle, which is known only now, so the size
    // is applied again.
    SetFontSize(mFontSize);
}

void DLabel::ReadColor()
{
    const auto read = [&](const char* key, uint8_t& channel) {
        // A missing key leaves the channel as it was; 0.5 becomes 127, and a level outside 0 to 1
        // becomes 0.
        if (const auto level = Description()->FindFloat(key))
            channel = *level >= 0 && *level <= 1 ? static_cast<uint8_t>(*level * 255) : 0;
    };
    read("FontRed", mColor.red);
    read("FontGreen", mColor.green);
    read("FontBlue", mColor.blue);
}

void DLabel::Timer()
{
    if (++mBlinkTicks % kTicksPerBlink == 0)
        Invalidate();
}

std::string DLabel::Masked(const std::string& text) const
{
    return HasFlag(LabelPassword) ? std::string(text.size(), kMaskCharacter) : text;
}

float DLabel::WidthOf(const std::string& text) const
{
    // Without a graphics context nothing can be measured, and every text counts as 0 wide.
    return GraphicsContext() ? GraphicsContext()->StringWidth(text, Font(), mUpperCase ? kTextUpperCase : kTextPlain)
                             : 0.0f;
}

std::string DLabel::CutToFit(std::string text) const
{
    return CutToWidth(std::move(text), mTextRect.width, [this](const std::string& part) { return WidthOf(part); });
}

size_t DLabel::ScrolledOut() const
{
    if (!mEditing || !HasFlag(LabelScroll) || mAlignment != kAlignLeft)
        return 0;
    // Drops as few leading characters as make the rest fit: 12 characters 1 wide in a rectangle 10
    // wide may fill 8, so 4 are dropped.
    return FirstPositionWhere(mEditText, [this](size_t count) {
        return WidthOf(Masked(mEditText.substr(count))) <= kScrollLimit * mTextRect.width;
    });
}

std::string DLabel::ShownText() const
{
    const std::string& text = mEditing || HasFlag(LabelEntryField) ? mEditText : mText;
    return Masked(HasFlag(LabelScroll) ? text.substr(ScrolledOut()) : CutToFit(text));
}

void DLabel::Draw(const DRect&)
{
    DrawFrame(mImage);
    DGraphicsContext& context = *GraphicsContext();
    DGraphicsState state = DrawingState();
    state.strokeColor = state.fillColor = mColor;
    state.lineWidth = kTextLineWidth;
    const DScopedState pushed(context, state);

    const int letters = mUpperCase ? kTextUpperCase : kTextPlain;
    // Typed text is drawn from the left even in a centred label, because DrawCaret measures from
    // the left edge.
    if (mAlignment == kAlignCentre && !mEditing)
        context.DrawStringCentered(ShownText(), ToWindow(mTextRect), Font(), true, letters);
    else
        context.DrawString(ShownText(), ToWindow(mTextRect), Font(), letters);
    // Even blink periods show the caret, so a count reset to 0 shows it at once.
    if (mEditing && mBlinkTicks / kTicksPerBlink % 2 == 0)
        DrawCaret();
}

void DLabel::DrawCaret()
{
    const std::string text = Masked(mEditText);
    // The caret is moved left by half the width of the character after it; at the start there is
    // no shift, and at the end that character is empty and 0 wide.
    const float nextWidth = mCaret > 0 ? WidthOf(text.substr(mCaret, 1)) : 0.0f;
    float x = mTextRect.x + WidthOf(text.substr(0, mCaret)) - nextWidth / 2;
    if (HasFlag(LabelScroll))
        x = std::min(x, kScrollLimit * mTextRect.width);
    if (x >= Bounds().Right())
        return;
    DGraphicsState state;
    state.lineWidth = kCaretWidth;
    const DScopedState pushed(*GraphicsContext(), state);
    GraphicsContext()->DrawLine(AbsoluteOrigin() + DPoint{x, mTextRect.y},
                                AbsoluteOrigin() + DPoint{x, mTextRect.Bottom()});
}

} // namespace marrowfen
