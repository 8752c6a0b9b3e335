/*
 * Turns the rows of a dialog's table into JUCE components. DDialogWidget::Create picks a class by
 * the kind of row, and each class is both a JUCE component and a DDialogWidget, so the dialog can
 * lay it out and read or set it through one interface. What the user changes goes to the owner as
 * the row's command. What the program sets through SetText, SetValue or SetItems sends no command,
 * so code that reacts to a command can update widgets without setting off another.
 */
#include "windowing/platform/DDialogWidget.juce.h"

#include "windowing/platform/DLookAndFeel.juce.h"
#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

namespace {

constexpr int kLineHeight = 19;
constexpr int kChoiceHeight = 24;
constexpr int kFieldPadding = 6;
constexpr int kButtonPadding = 16;
constexpr int kLeastButtonWidth = 84;
constexpr juce::juce_wchar kMaskCharacter = 0x2022;

/// A widget that is a JUCE component of some class.
template <class Base>
class Widget : public Base, public DDialogWidget {
public:
    // Base stands first in the list of bases, so the component is already constructed when
    // DDialogWidget receives the reference to it.
    Widget(const DDialogControl& row, Owner& owner) : DDialogWidget(row, owner, *this) {}
};

class TextWidget final : public Widget<juce::Component> {
public:
    TextWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner), mText(row.text) {}

    // Only repaints. A longer text may need more height, which shows only when HeightFor is asked
    // again.
    void SetText(const std::string& text) override
    {
        mText = text;
        repaint();
    }
    std::string GetText() const override { return mText; }

    int HeightFor(int width) const override
    {
        // Measures the same arrangement that paint draws, wrapped at the given width, so that the
        // two cannot disagree.
        const int height = juce::roundToInt(Glyphs(width).getBoundingBox(0, -1, false).getBottom());
        // The row's line count is a minimum: two lines without a caption give at least 2 * 19 - 3
        // + 3 = 38, and text that wraps further makes the widget taller.
        return std::max(height, Row().lines * kLineHeight - kLeading) + TopMargin() + kLeading;
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(Palette::kInk);
        Glyphs(getWidth()).draw(g, juce::AffineTransform::translation(0, static_cast<float>(TopMargin())));
    }

private:
    static constexpr int kLeading = 3;

    /// Brings the first line level with a caption.
    int TopMargin() const { return Row().caption.empty() ? 0 : kFieldPadding; }

    juce::GlyphArrangement Glyphs(int width) const
    {
        const juce::Font font = DLookAndFeel::TextFont();
        juce::GlyphArrangement glyphs;
        // The y position is a baseline, so starting at the ascent puts the top of the first line
        // at 0.
        glyphs.addJustifiedText(font, ToJuce(mText), 0, font.getAscent(), static_cast<float>(width),
                                juce::Justification::left, kLeading);
        return glyphs;
    }

    std::string mText;
};

class FieldWidget final : public Widget<juce::TextEditor>, private juce::TextEditor::InputFilter {
public:
    FieldWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        const bool readOnly = row.kind == DControlKind::ScrollingText;
        setFont(DLookAndFeel::TextFont());
        setBorder(juce::BorderSize<int>(1));
        // The border already takes one pixel on each side, so text starts exactly kTextInset from
        // the edge.
        setIndents(DLookAndFeel::kTextInset - 1, kFieldPadding - 1);
        // Scrolling text wraps even if its row asks for a single line.
        setMultiLine(readOnly || row.lines > 1);
        setReadOnly(readOnly);
        setCaretVisible(!readOnly);
        // Reads the mode set by setMultiLine above, so it has to come after it. Longer texts are
        // not selected as a whole, where one keystroke would replace everything.
        setSelectAllWhenFocused(!isMultiLine());
        // The mask changes only what is drawn; GetText still returns the real characters.
        if (row.kind == DControlKind::MaskedField)
            setPasswordCharacter(kMaskCharacter);
        setText(ToJuce(row.text), false);
        onTextChange = [this] { SendCommand(); };
    }

    void SetText(const std::string& text) override
    {
        setText(ToJuce(text), false);
        // Text to be read shows its beginning, while a field to type in is ready for more at its
        // end.
        if (isReadOnly())
            moveCaretToTop(false);
        else
            moveCaretToEnd(false);
        setInputFilter(this, false);
    }
    std::string GetText() const override { return getText().toStdString(); }
    // The first line fills a normal row and the others add their line height: three lines take 28
    // + 2 * 19 = 66.
    int HeightFor(int) const override { return kRowHeight + (Row().lines - 1) * kLineHeight; }

private:
    // Neither would survive being saved or sent as meta text.
    juce::String filterNewText(juce::TextEditor&, const juce::String& input) override
    {
        const juce::String kept = input.removeCharacters("\"\r\n");
        if (kept != input)
            Beep();
        return kept;
    }
};

class CheckBoxWidget final : public Widget<juce::ToggleButton> {
public:
    CheckBoxWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        SetText(row.text);
        SetValue(row.value);
        onClick = [this] { SendCommand(); };
    }

    void SetText(const std::string& text) override { setButtonText(ToJuce(text)); }
    std::string GetText() const override { return getButtonText().toStdString(); }
    // Zero and negative values switch the box off, so GetValue may return 0 where -1 was set.
    void SetValue(int value) override { setToggleState(value > 0, juce::dontSendNotification); }
    int GetValue() const override { return getToggleState() ? 1 : 0; }
    int HeightFor(int) const override { return Row().caption.empty() ? kChoiceHeight : kRowHeight; }
    bool Press() override
    {
        // JUCE delivers this click later through its message queue, so the state has not changed
        // yet when Press returns. The command follows from onClick.
        triggerClick();
        return true;
    }
};

// Choices are numbered from 1, unlike those of the pop-up and the list, and 0 means that none is
// chosen.
class RadioGroupWidget final : public Widget<juce::Component> {
public:
    RadioGroupWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        for (const std::string& item : row.items) {
            auto* button = mButtons.add(new juce::ToggleButton(ToJuce(item)));
            // JUCE applies a radio group among the children of one parent only, so every
            // RadioGroupWidget can use the same number.
            button->setRadioGroupId(1);
            // The group takes the focus in place of its buttons, so that the arrow keys arrive at
            // keyPressed.
            button->setWantsKeyboardFocus(false);
            button->onClick = [this, button] {
                // The button that is switched off reports a click too. Without this check one
                // choice would send the command twice.
                if (button->getToggleState())
                    SendCommand();
            };
            addAndMakeVisible(button);
        }
        setWantsKeyboardFocus(true);
        // A row value of 0 selects the first choice.
        SetValue(std::max(row.value, 1));
    }

    void SetValue(int value) override { Choose(value, juce::dontSendNotification); }
    int GetValue() const override
    {
        for (int i = 0; i < mButtons.size(); ++i)
            if (mButtons[i]->getToggleState())
                return i + 1;
        return 0;
    }
    // A single choice takes 24 + 2 * 2 = 28, exactly one normal row.
    int HeightFor(int) const override { return mButtons.size() * kChoiceHeight + 2 * kMargin; }

    void resized() override
    {
        auto area = getLocalBounds().withTrimmedTop(kMargin);
        for (auto* button : mButtons)
            button->setBounds(area.removeFromTop(kChoiceHeight));
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        const int step = key.isKeyCode(juce::KeyPress::downKey) ? 1 : key.isKeyCode(juce::KeyPress::upKey) ? -1 : 0;
        // Past either end nothing changes and nothing is sent, but the key still counts as used.
        if (step != 0)
            Choose(GetValue() + step, juce::sendNotificationSync);
        return step != 0;
    }

private:
    static constexpr int kMargin = (kRowHeight - kChoiceHeight) / 2;

    void Choose(int value, juce::NotificationType notification)
    {
        // OwnedArray gives null for an index out of range, which covers an empty group, a value of
        // 0 and a step beyond the last choice.
        if (auto* button = mButtons[value - 1])
            button->setToggleState(true, notification);
    }

    juce::OwnedArray<juce::ToggleButton> mButtons;
};

class PopUpWidget final : public Widget<juce::ComboBox> {
public:
    PopUpWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        SetItems(row.items);
        SetValue(row.value);
        onChange = [this] { SendCommand(); };
    }

    void SetItems(const std::vector<std::string>& items) override
    {
        mItems = items;
        // Also restarts the item numbers: getNumItems() + 1 below gives 1, 2, 3 and so on, as 0 is
        // JUCE's id for no selection.
        clear(juce::dontSendNotification);
        // JUCE would leave out an item without a text, and the later ones would lose their places.
        for (const std::string& item : items)
            addItem(item.empty() ? " " : ToJuce(item), getNumItems() + 1);
        // New items leave the first one selected, while a list starts with none. With no items
        // this does nothing.
        SetValue(0);
    }
    std::vector<std::string> GetItems() const override { return mItems; }
    void SetValue(int value) override
    {
        // A value out of range keeps the present selection; in ListWidget it clears it.
        if (value >= 0 && value < getNumItems())
            setSelectedItemIndex(value, juce::dontSendNotification);
    }
    // Ids start at 1, so no selection comes out as -1, which GetText checks before it indexes
    // mItems.
    int GetValue() const override { return getSelectedId() - 1; }
    std::string GetText() const override { return GetValue() < 0 ? std::string() : mItems[GetValue()]; }
    bool Press() override
    {
        showPopup();
        return true;
    }

private:
    std::vector<std::string> mItems;
};

class ListWidget final : public Widget<juce::ListBox>, private juce::ListBoxModel {
public:
    ListWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        setModel(this);
        setRowHeight(kChoiceHeight);
        setOutlineThickness(kBorder);
        // The outline only reserves space; being transparent, it lets the well drawn by paint show
        // around the rows.
        setColour(outlineColourId, juce::Colours::transparentBlack);
        SetItems(row.items);
        SetValue(row.value);
    }
    // The ListBox base is destroyed after mItems and the model base, so it must let go of the
    // model first.
    ~ListWidget() override { setModel(nullptr); }

    void SetItems(const std::vector<std::string>& items) override
    {
        // Clears the selection while the old items are still there. Otherwise updateContent could
        // drop a selected row that no longer exists and report that as a change by the user.
        SetValue(-1);
        mItems = items;
        updateContent();
        getViewport()->setViewPosition(0, 0);
        repaint();
    }
    std::vector<std::string> GetItems() const override { return mItems; }
    void SetValue(int value) override
    {
        // selectRow and deselectAllRows call selectedRowsChanged before they return, so the flag
        // covers them and then goes back to its former value.
        const juce::ScopedValueSetter quiet(mQuiet, true);
        if (value >= 0 && value < getNumRows())
            selectRow(value);
        else
            deselectAllRows();
    }
    int GetValue() const override { return getSelectedRow(); }
    std::string GetText() const override { return GetValue() < 0 ? std::string() : mItems[GetValue()]; }
    int HeightFor(int) const override { return Row().lines * kChoiceHeight + 2 * kBorder; }

    void paint(juce::Graphics& g) override { DLookAndFeel::DrawWell(g, getLocalBounds(), false); }

private:
    static constexpr int kBorder = 3;

    int getNumRows() override { return static_cast<int>(mItems.size()); }

    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        // JUCE may also ask for rows below the last item, which have no entry in mItems.
        if (row >= getNumRows())
            return;
        if (selected)
            g.fillAll(Palette::kActive);
        g.setColour(Palette::kInk);
        g.setFont(DLookAndFeel::TextFont());
        // The row already begins kBorder inside the widget, so the rest of kTextInset lines its
        // text up with that of the other widgets.
        g.drawText(ToJuce(mItems[row]), juce::Rectangle(width, height).reduced(DLookAndFeel::kTextInset - kBorder, 0),
                   juce::Justification::centredLeft);
    }

    void selectedRowsChanged(int) override
    {
        if (!mQuiet)
            SendCommand();
    }

    void listBoxItemDoubleClicked(int, const juce::MouseEvent&) override
    {
        // A row without an open command makes a double click act like the dialog's default button.
        if (Row().openCommand != kNoCommand)
            GetOwner().Send(Row().openCommand);
        else
            GetOwner().PressDefaultButton();
    }

    std::vector<std::string> mItems;
    bool mQuiet = false;
};

class ButtonWidget final : public Widget<juce::TextButton> {
public:
    ButtonWidget(const DDialogControl& row, Owner& owner) : Widget(row, owner)
    {
        SetText(row.text);
        if (row.kind == DControlKind::DefaultButton)
            setColour(buttonColourId, Palette::kActive);
        // Clicking a button leaves the focus where it was, for example in the field being edited.
        setMouseClickGrabsKeyboardFocus(false);
        onClick = [this] { SendCommand(); };
    }

    void SetText(const std::string& text) override { setButtonText(ToJuce(text)); }
    std::string GetText() const override { return getButtonText().toStdString(); }
    int Width() const override
    {
        // A text 40 wide needs 40 + 2 * 16 = 72 and gets the minimum of 84, while one 60 wide gets
        // 92.
        return std::max(kLeastButtonWidth,
                        DLookAndFeel::ButtonFont().getStringWidth(getButtonText()) + 2 * kButtonPadding);
    }
    bool Press() override
    {
        // A disabled button sends nothing but still reports the key as handled.
        if (isEnabled())
            SendCommand();
        return true;
    }
};

} // namespace

// The widget keeps its own copy of the row but only a reference to the owner, which must therefore
// outlive it.
std::unique_ptr<DDialogWidget> DDialogWidget::Create(const DDialogControl& row, Owner& owner)
{
    switch (row.kind) {
    case DControlKind::Text:
        return std::make_unique<TextWidget>(row, owner);
    case DControlKind::EditField:
    case DControlKind::MaskedField:
    case DControlKind::ScrollingText:
        return std::make_unique<FieldWidget>(row, owner);
    case DControlKind::CheckBox:
        return std::make_unique<CheckBoxWidget>(row, owner);
    case DControlKind::RadioGroup:
        return std::make_unique<RadioGroupWidget>(row, owner);
    case DControlKind::PopUp:
        return std::make_unique<PopUpWidget>(row, owner);
    case DControlKind::List:
        return std::make_unique<ListWidget>(row, owner);
    // Covers DefaultButton as well, which ButtonWidget tells apart by its colour.
    default:
        return std::make_unique<ButtonWidget>(row, owner);
    }
}

DRect DDialogWidget::GetScreenBounds() const
{
    // A component that is hidden itself, or sits in a hidden parent, has no useful place on the
    // screen and gives an empty rectangle.
    return mComponent->isShowing() ? FromJuce(mComponent->getScreenBounds()) : DRect{};
}

} // namespace marrowfen
