#pragma once

#include "controls/DSentMessages.h"
#include "windowing/views/DView.h"

namespace marrowfen {

/// A line of text that acts as a link, in the view's font. A click sends its command to its target; without a target
/// it opens the command's "url" in the browser.
class DTextButton : public DView {
public:
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignRight = 2;

    DTextButton(const std::string& name, const DRect& frame, std::string text, DMessagePtr command);

    /// The address is sent to the target as a command value.
    DTextButton(const std::string& name, const DRect& frame, std::string text, std::string address);

    const std::string& Text() const { return mText; }
    void SetTextColour(DColor colour) { mNormalColour = colour; }
    void SetHoverColour(DColor colour) { mHoverColour = colour; }

    /// With any other alignment the text is drawn from the origin and cannot be clicked.
    void SetAlignment(int alignment);

    /// An inactive button is a plain label.
    void SetInactive(bool inactive) { mInactive = inactive; }

    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;

private:
    void MeasureText();
    void SetHovering(bool hovering);
    void Act();

    std::string mText;
    int mAlignment = kAlignLeft;
    bool mPressed = false;
    bool mInactive = false;
    bool mHovering = false;
    DColor mNormalColour;
    std::optional<DColor> mHoverColour;
    DRect mTextRect; // Without width until the text is first drawn.
    DMessagePtr mCommand;
    std::string mAddress;
    DSentMessages mSent;
};

} // namespace marrowfen
