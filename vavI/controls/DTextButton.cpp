/*
 * Draws a line of text and treats a press and release on it as a click. Draw measures the text,
 * because that takes the graphics context, and the mouse methods test against the rectangle that
 * it leaves behind; until then no point counts as on the text. Pressing or hovering makes the view
 * a mouse listener, and leaving the text or releasing ends that.
 */
#include "controls/DTextButton.h"

#include "controls/ControlsMessages.h"
#include "windowing/WebPages.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr float kLineWidth = 0.5f;
constexpr float kTextSlack = 1.0f;

} // namespace

DTextButton::DTextButton(const std::string& name, const DRect& frame, std::string text, DMessagePtr command)
    : DView(name, frame), mText(std::move(text)), mCommand(std::move(command))
{
}

DTextButton::DTextButton(const std::string& name, const DRect& frame, std::string text, std::string address)
    : DView(name, frame), mText(std::move(text)), mAddress(std::move(address))
{
}

void DTextButton::SetAlignment(int alignment)
{
    mAlignment = alignment;
    // An empty rectangle makes the next Draw measure again for the new alignment.
    mTextRect = {};
    Invalidate();
}

void DTextButton::Draw(const DRect&)
{
    DGraphicsState state = DrawingState();
    state.antialias = true;
    state.lineWidth = kLineWidth;
    // SetHovering refuses to act without a hover colour, so the optional holds a value whenever
    // mHovering is true.
    state.strokeColor = state.fillColor = mHovering ? *mHoverColour : mNormalColour;
    const DScopedState pushed(*GraphicsContext(), state);
    if (mTextRect.width == 0 && (mAlignment == kAlignLeft || mAlignment == kAlignRight))
        MeasureText();
    GraphicsContext()->DrawString(mText, ToWindow(mTextRect), Font(), kTextFromTop);
}

void DTextButton::MeasureText()
{
    // In a frame 30 wide, a text of 12 gets a width of 13 and, aligned right, starts at 17. A text
    // wider than the frame is limited to the frame's width and starts at 0.
    const float width = std::min(GraphicsContext()->StringWidth(mText, Font()) + kTextSlack, Frame().width);
    const float x = mAlignment == kAlignRight ? Frame().width - width : 0.0f;
    mTextRect = {x, 0, width, GraphicsContext()->StringHeight(mText, Font())};
}

void DTextButton::SetHovering(bool hovering)
{
    if (!mHoverColour || hovering == mHovering)
        return;
    mHovering = hovering;
    Invalidate();
}

void DTextButton::MouseDown(DPoint, int)
{
    if (mInactive)
        return;
    // The point is not tested here: a press beside the text is dropped by the next move, or by the
    // test on release.
    SetMouseListener(true);
    mPressed = true;
}

void DTextButton::MouseMoved(DPoint point, int)
{
    const bool overText = IsStrictlyInside(point, mTextRect);
    if (mInactive || (!overText && !IsMouseListener()))
        return;
    // Sliding off the text cancels the press, and sliding back does not restore it.
    mPressed = mPressed && overText;
    SetHovering(overText);
    SetCursor(overText ? CursorType::PointingHand : CursorType::Arrow);
    // Listening is how the button sees the pointer leave.
    SetMouseListener(overText);
}

void DTextButton::MouseUp(DPoint point, int)
{
    SetCursor(CursorType::Arrow);
    if (mInactive || !mPressed)
        return;
    mPressed = false;
    SetMouseListener(false);
    // The press, the listening and the hover colour are all undone before Act sends anything.
    SetHovering(false);
    if (IsStrictlyInside(point, mTextRect))
        Act();
}

void DTextButton::Act()
{
    if (DNode* target = Target()) {
        // With a target, the command goes before the address, and a "url" in it is left for the
        // target to deal with.
        if (mCommand || !mAddress.empty())
            mSent.Send(*this, target, mCommand ? mCommand : MakeCommand(mAddress));
    } else if (mCommand && mCommand->Has(kKeyUrl)) {
        OpenURLInBrowser(mCommand->StringOr(kKeyUrl));
    }
}

} // namespace marrowfen
