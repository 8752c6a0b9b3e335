/*
 * Puts a native window around the area that views draw in, and translates between JUCE and the
 * window's Listener. Frame owns the native window, the optional menu bar and the Content below it.
 * Content passes on painting, mouse and wheel events in its own coordinates, while Frame handles
 * keys, bounds and closing. Bounds given and reported are those of Content, so the menu bar's
 * height is added on the way in and taken off on the way out. The listener is held by reference
 * and must outlive the window.
 */
#include "windowing/platform/DPlatformWindow.h"

#include "windowing/DWindow.h"
#include "windowing/platform/DLookAndFeel.juce.h"
#include "windowing/platform/DMenuBar.juce.h"
#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

namespace {

/// What JUCE makes of one notch of the wheel.
constexpr float kDeltaPerNotch = 50.0f / 256.0f;
constexpr juce::juce_wchar kLastAscii = 127;

int32_t ButtonState(juce::ModifierKeys keys)
{
    // Ctrl alone with the left button stands for the secondary button, and the Ctrl flag is then
    // dropped. Ctrl+Shift with the left button stays primary with both flags. Left is tested
    // first, so it wins when several buttons are down.
    const int32_t held = (keys.isCtrlDown() ? kControlHeld : 0) | (keys.isShiftDown() ? kShiftHeld : 0);
    if (keys.isLeftButtonDown())
        return held == kControlHeld ? kSecondaryButton : held | kPrimaryButton;
    if (keys.isRightButtonDown())
        return held | kSecondaryButton;
    return keys.isMiddleButtonDown() ? held | kTertiaryButton : held;
}

/// 0 for a key that views are not told of.
char CharacterOf(const juce::KeyPress& key)
{
    using Key = juce::KeyPress;
    const std::pair<int, char> specialKeys[] = {
        {Key::homeKey, kCharHome},     {Key::endKey, kCharEnd},       {Key::backspaceKey, kCharBackspace},
        {Key::tabKey, kCharTab},       {Key::pageUpKey, kCharPageUp}, {Key::pageDownKey, kCharPageDown},
        {Key::returnKey, kCharReturn}, {Key::escapeKey, kCharEscape}, {Key::leftKey, kCharLeft},
        {Key::rightKey, kCharRight},   {Key::upKey, kCharUp},         {Key::downKey, kCharDown},
        {Key::deleteKey, kCharDelete},
    };
    // Ctrl combinations are kept from the views; those in the menu have already been tried by
    // then.
    if (key.getModifiers().isCtrlDown())
        return 0;
    for (const auto& [code, character] : specialKeys)
        if (key.getKeyCode() == code)
            return character;
    // Characters past 127 give 0, so "a" is passed on but "é" is not, and the cast stays within a
    // char.
    return key.getTextCharacter() <= kLastAscii ? static_cast<char>(key.getTextCharacter()) : 0;
}

juce::MouseCursor CursorFor(CursorType cursor)
{
    using Cursor = juce::MouseCursor;
    switch (cursor) {
    case CursorType::Text:
        return Cursor::IBeamCursor;
    case CursorType::Busy:
        return Cursor::WaitCursor;
    case CursorType::Cross:
        return Cursor::CrosshairCursor;
    case CursorType::PointingHand:
        return Cursor::PointingHandCursor;
    case CursorType::ResizeUp:
        return Cursor::TopEdgeResizeCursor;
    case CursorType::ResizeLeftRight:
        return Cursor::LeftRightResizeCursor;
    case CursorType::ResizeUpDown:
        return Cursor::UpDownResizeCursor;
    case CursorType::Copy:
        return Cursor::CopyingCursor;
    case CursorType::NotAllowed:
        return DLookAndFeel::NotAllowedCursor();
    case CursorType::Arrow:
        break;
    }
    // Arrow and any value without a case end up here.
    return Cursor::NormalCursor;
}

/// The area that the views draw in.
class Content : public juce::Component {
public:
    explicit Content(DPlatformWindow::Listener& listener) : mListener(listener) { setOpaque(true); }

    void paint(juce::Graphics& g) override
    {
        // The component is declared opaque, so it must cover its whole area even where the views
        // draw nothing.
        g.fillAll(Palette::kChassis);
        DPlatformContext surface(g);
        mListener.OnPaint(surface, FromJuce(g.getClipBounds()));
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        // A third or later click in a row also counts as a double click.
        Forward(event.getNumberOfClicks() > 1 ? kMsgMouseDoubleClick : kMsgMouseDown, event);
    }
    void mouseUp(const juce::MouseEvent& event) override { Forward(kMsgMouseUp, event); }
    void mouseMove(const juce::MouseEvent& event) override { Forward(kMsgMouseMoved, event); }
    // JUCE sends drags in place of moves while a button is down. Both become the same message, and
    // the button state tells them apart.
    void mouseDrag(const juce::MouseEvent& event) override { Forward(kMsgMouseMoved, event); }

    // Without a last move, a view at the edge would never learn that the pointer has left it.
    void mouseExit(const juce::MouseEvent& event) override
    {
        // An exit can also come with the pointer still inside, and then no move is sent.
        if (!getLocalBounds().contains(event.getPosition()))
            Forward(kMsgMouseMoved, event);
    }

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override
    {
        // One notch comes out as exactly kWheelNotch, and finer steps in proportion. Steps that
        // round to 0 are dropped.
        const int32_t delta = juce::roundToInt(wheel.deltaY / kDeltaPerNotch * kWheelNotch);
        if (delta != 0)
            mListener.OnWheel({event.position.x, event.position.y}, delta);
    }

private:
    void Forward(int32_t code, const juce::MouseEvent& event)
    {
        mListener.OnMouse(code, {event.position.x, event.position.y}, ButtonState(event.mods));
    }

    DPlatformWindow::Listener& mListener;
};

class Frame final : public DPlatformWindow, public juce::Component {
public:
    Frame(Listener& listener, const DRect& bounds, const Style& style) : mListener(listener), mContent(listener)
    {
        if (style.hasMenuBar) {
            mMenuBar = std::make_unique<DMenuBar>([&listener](DCommandId command) { listener.OnMenuCommand(command); });
            addAndMakeVisible(*mMenuBar);
        }
        addAndMakeVisible(mContent);
        setOpaque(true);
        setWantsKeyboardFocus(true);
        // Comes after the menu bar is made, because MenuHeight depends on it, and before the
        // window is on the desktop, so the listener gets no call about these first bounds.
        SetBounds(bounds);
        addToDesktop(FlagsFor(style));
        if (style.owner)
            KeepAbove(*this, ComponentOf(style.owner));
    }

    void SetVisible(bool visible) override
    {
        if (visible == isVisible())
            return;
        setVisible(visible);
        // A window blocked by a modal dialog is shown without being raised, so it does not cover
        // the dialog or take its focus.
        if (visible && !isCurrentlyBlockedByAnotherModalComponent())
            toFront(true);
    }
    bool IsVisible() const override { return isVisible(); }
    void SetTitle(const std::string& title) override { setName(ToJuce(title)); }
    void SetCursor(CursorType cursor) override
    {
        // Acts only on a change. The first value is Arrow, which matches the cursor a component
        // starts with.
        if (std::exchange(mCursor, cursor) != cursor)
            mContent.setMouseCursor(CursorFor(cursor));
    }
    void Invalidate(const DRect& rect) override
    {
        // Clipped to the content, then rounded outwards: a span from 10.2 to 20.5 repaints 10 to
        // 21.
        const auto inside = ToJuce(rect).getIntersection(mContent.getLocalBounds().toFloat());
        mContent.repaint(inside.getSmallestIntegerContainer());
    }

    void SetBounds(const DRect& bounds) override
    {
        // With a menu bar of 26, content at y 100 and height 600 gives a frame at y 74 and height
        // 626. Fractions are cut off.
        setBounds(static_cast<int>(bounds.x), static_cast<int>(bounds.y) - MenuHeight(), static_cast<int>(bounds.width),
                  static_cast<int>(bounds.height) + MenuHeight());
    }
    DRect GetBounds() const override { return FromJuce(getBounds().withTrimmedTop(MenuHeight())); }

private:
    static int FlagsFor(const Style& style)
    {
        using Peer = juce::ComponentPeer;
        constexpr int kDecorated = Peer::windowAppearsOnTaskbar | Peer::windowHasTitleBar | Peer::windowHasCloseButton |
                                   Peer::windowHasMinimiseButton;
        constexpr int kResizable = Peer::windowIsResizable | Peer::windowHasMaximiseButton;
        // Without decoration the resizable flag has no effect.
        return style.decorated ? kDecorated | (style.resizable ? kResizable : 0) : 0;
    }

    int MenuHeight() const { return mMenuBar ? DMenuBar::kHeight : 0; }

    void paint(juce::Graphics& g) override { g.fillAll(Palette::kChassis); }

    void resized() override
    {
        if (mMenuBar)
            mMenuBar->setBounds(getLocalBounds().withHeight(MenuHeight()));
        mContent.setBounds(getLocalBounds().withTrimmedTop(MenuHeight()));
        // Reports the new size, after the children are placed. It must stay last, as the listener
        // may destroy this window. A change of both place and size is reported twice.
        moved();
    }

    void moved() override
    {
        if (isOnDesktop())
            mListener.OnBoundsChanged(GetBounds());
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (mMenuBar && mMenuBar->HandleShortcut(key))
            return true;
        // Nothing of the frame may be used after OnKey, which can destroy it.
        if (const char character = CharacterOf(key))
            mListener.OnKey(character);
        // Used even when no character was sent, which keeps JUCE from its own handling, such as
        // moving the focus on Tab.
        return true;
    }

    // A modifier that is let go over another program would otherwise count as held from then on.
    void focusLost(FocusChangeType) override
    {
        // Mouse buttons are kept, so a drag under way does not lose its button.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons();
    }

    void userTriedToCloseWindow() override
    {
        if (!isCurrentlyBlockedByAnotherModalComponent())
            PostUnlessGone(*this, [&listener = mListener] { listener.OnCloseBox(); });
    }

    Listener& mListener;
    Content mContent;
    // Null when the style asks for no menu bar; MenuHeight is then 0.
    std::unique_ptr<DMenuBar> mMenuBar;
    CursorType mCursor = CursorType::Arrow;
};

} // namespace

std::unique_ptr<DPlatformWindow> DPlatformWindow::Create(Listener& listener, const DRect& bounds, const Style& style)
{
    PrepareDesktop();
    return std::make_unique<Frame>(listener, bounds, style);
}

juce::Component* ComponentOf(const DWindow* window)
{
    // The cast holds because Create here makes nothing but a Frame. A null window, or one without
    // a platform window, gives null.
    return window ? static_cast<Frame*>(window->GetPlatformWindow()) : nullptr;
}

} // namespace marrowfen
