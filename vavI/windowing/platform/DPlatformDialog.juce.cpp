/*
 * Builds a dialog from a layout table, sizes it to its contents and the screen, and reports the
 * user's choice as a command. Each table row becomes a widget, kept in table order, and that order
 * drives layout, searches and button placement. Show lays out, creates the native window and then
 * goes modal; Refit repeats only the layout. Keys reach the dialog as a listener on its controls,
 * and commands leave through Send, which posts them so that the handler may destroy the dialog.
 */
#include "windowing/platform/DPlatformDialog.h"

#include "windowing/platform/DDialogWidget.juce.h"
#include "windowing/platform/DLookAndFeel.juce.h"
#include "windowing/platform/Desktop.juce.h"

#include <climits>

namespace marrowfen {

namespace {

constexpr int kMargin = 20;
constexpr int kGap = 8;
constexpr int kCaptionGap = 12;
constexpr int kButtonBarHeight = DDialogWidget::kRowHeight + 2 * 12;

// Relies on the order of DControlKind: SideButton and the kinds after it sit in the bar. IsButton
// starts at InlineButton, which is a button among the rows, so a new kind must be placed with both
// tests in mind.
bool IsInButtonBar(const DDialogWidget& widget)
{
    return widget.Row().kind >= DControlKind::SideButton;
}

bool IsButton(const DDialogWidget& widget)
{
    return widget.Row().kind >= DControlKind::InlineButton;
}

bool IsField(const DDialogWidget& widget)
{
    return widget.Row().kind == DControlKind::EditField || widget.Row().kind == DControlKind::MaskedField;
}

// Check boxes and inline buttons have no caption of their own but are indented to line up with the
// captioned controls. Other rows without a caption start at the left margin.
bool IsBesideCaptions(const DDialogControl& row)
{
    return !row.caption.empty() || row.kind == DControlKind::CheckBox || row.kind == DControlKind::InlineButton;
}

class Dialog final : public DPlatformDialog,
                     public juce::Component,
                     private DDialogWidget::Owner,
                     private juce::KeyListener {
public:
    Dialog(const DDialogLayout& layout, CommandHandler handler)
        : mLeastWidth(layout.width), mHandler(std::move(handler))
    {
        setName(ToJuce(layout.title));
        setOpaque(true);
        setWantsKeyboardFocus(true);
        addKeyListener(this);
        for (const DDialogControl& row : layout.controls) {
            juce::Component& component = mWidgets.emplace_back(DDialogWidget::Create(row, *this))->GetComponent();
            addAndMakeVisible(component);
            // Listening on the control itself lets the dialog see a key before the control does,
            // and tells it which control had the key.
            component.addKeyListener(this);
        }
    }

    // The widgets go while this is still whole: losing the focus as they do calls back into it.
    ~Dialog() override
    {
        setWantsKeyboardFocus(false);
        // Emptying the member first makes any search called back from here find nothing. The local
        // keeps the widgets alive until the body ends, after the window and the child links are
        // gone.
        const auto widgets = std::exchange(mWidgets, {});
        exitModalState(0);
        removeFromDesktop();
        removeAllChildren();
    }

    void Show(const DWindow* parent) override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Must precede the centring, which uses the size set here.
        LayOut();
        setBounds(CentredOver(ComponentOf(parent), getWidth(), getHeight()));
        // KeepAbove writes properties on the native window, which exists only from this call on.
        // They are set before the window is made visible, so the window manager can read them when
        // it first shows it.
        addToDesktop(kDialogWindowFlags);
        KeepAbove(*this, ComponentOf(parent));
        setVisible(true);
        enterModalState(false);
        toFront(true);
        focusGained(focusChangedDirectly);
    }

    void Refit() override
    {
        // Before Show there is nothing to do, as Show lays out itself. The top left corner stays
        // put, so a dialog that needs more room grows to the right and downwards.
        if (isOnDesktop())
            LayOut();
    }

    DRect GetScreenBounds() const override { return isOnDesktop() ? FromJuce(getBounds()) : DRect{}; }

    DPlatformControl* FindControl(int number) const override
    {
        for (const auto& widget : mWidgets)
            if (number != 0 && widget->Row().number == number)
                return widget.get();
        return nullptr;
    }

    DPlatformControl* FindButton(DCommandId command) const override
    {
        return FindShown(
            [=](const DDialogWidget& widget) { return IsButton(widget) && widget.Row().command == command; });
    }

private:
    template <class Test>
    std::vector<DDialogWidget*> AllShown(Test test) const
    {
        std::vector<DDialogWidget*> found;
        // Visibility here is the component's own flag, not the dialog's, so this works during the
        // layout that runs before the dialog is shown.
        for (const auto& widget : mWidgets)
            if (widget->GetComponent().isVisible() && test(*widget))
                found.push_back(widget.get());
        return found;
    }

    template <class Test>
    DDialogWidget* FindShown(Test test) const
    {
        const auto found = AllShown(test);
        return found.empty() ? nullptr : found.front();
    }

    void LayOut()
    {
        // Each button brings one gap: two buttons of 80 need 40 + 88 + 88 = 216, which is what
        // LayOutButtons uses up between its margins.
        int buttonsWidth = 2 * kMargin;
        for (const DDialogWidget* button : AllShown(IsInButtonBar))
            buttonsWidth += button->Width() + kGap;
        // A long text widens the dialog before it makes it taller than the screen, and what the screen cannot hold
        // is cut off above the buttons, which always show.
        const juce::Rectangle<int> screen = ScreenArea();
        const int widest = std::max(mLeastWidth, screen.getWidth() * 3 / 4);
        const int highestRows = screen.isEmpty() ? INT_MAX : screen.getHeight() - kButtonBarHeight;
        int width = std::max(mLeastWidth, buttonsWidth);
        // With a least width of 400 on a screen 1920 wide, the tries are 400, 600, 900, 1350 and
        // at last 1440. Each try moves the rows without a height limit, and the call below places
        // them for good.
        while (width < widest && LayOutRows(width, INT_MAX) > highestRows)
            width = std::min(widest, width * 3 / 2);
        setSize(width, LayOutRows(width, highestRows) + kButtonBarHeight);
        // Needs the new size, since the bar is measured from the dialog's bounds. The repaint
        // after it is needed because captions are painted by the dialog and may move while its
        // size stays the same.
        LayOutButtons();
        repaint();
    }

    /// Returns the height that they take, at most `highest`.
    int LayOutRows(int width, int highest)
    {
        const auto rows = AllShown(std::not_fn(IsInButtonBar));
        int captionWidth = 0;
        for (const DDialogWidget* row : rows)
            if (!row->Row().caption.empty())
                captionWidth = std::max(
                    captionWidth, DLookAndFeel::TextFont().getStringWidth(ToJuce(row->Row().caption)) + kCaptionGap);

        int top = kMargin;
        for (DDialogWidget* row : rows) {
            const int left = kMargin + (IsBesideCaptions(row->Row()) ? captionWidth : 0);
            // A Width of 0 or less means stretch to the right margin: at width 400 with a caption
            // column of 92, left is 112 and the row gets 268.
            const int rowWidth = row->Width() > 0 ? row->Width() : width - kMargin - left;
            // With highest at 600 and top at 560, a row gets at most 20. Rows below that get
            // height 0 instead of a negative one.
            const int room = std::max(0, highest - kMargin - top);
            row->GetComponent().setBounds(left, top, rowWidth, std::min(row->HeightFor(rowWidth), room));
            top = row->GetComponent().getBottom() + kGap;
        }
        // Swaps the gap after the last row for the bottom margin: one row of 24 gives 20 + 24 + 20
        // = 64.
        return std::min(top - kGap + kMargin, highest);
    }

    void LayOutButtons()
    {
        auto bar = ButtonBar().withSizeKeepingCentre(getWidth() - 2 * kMargin, DDialogWidget::kRowHeight);
        const auto buttons = AllShown(IsInButtonBar);
        for (DDialogWidget* button : buttons)
            if (button->Row().kind == DControlKind::SideButton)
                button->GetComponent().setBounds(bar.removeFromLeft(button->Width() + kGap).withTrimmedRight(kGap));
        // Filled from the right in reverse, so these buttons read left to right in table order and
        // the last one ends at the margin.
        for (auto button = buttons.rbegin(); button != buttons.rend(); ++button)
            if ((*button)->Row().kind != DControlKind::SideButton)
                (*button)->GetComponent().setBounds(
                    bar.removeFromRight((*button)->Width() + kGap).withTrimmedLeft(kGap));
    }

    juce::Rectangle<int> ButtonBar() const { return getLocalBounds().removeFromBottom(kButtonBarHeight); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(Palette::kFace);
        g.setColour(Palette::kTray);
        g.fillRect(ButtonBar());
        g.setColour(Palette::kLine);
        g.fillRect(ButtonBar().withHeight(1));
        // A sheet has no title bar, and its edge would vanish into a light panel behind it.
        g.drawRect(getLocalBounds(), 1);

        g.setColour(Palette::kCaption);
        g.setFont(DLookAndFeel::TextFont());
        for (const DDialogWidget* row : AllShown([](const auto& widget) { return !widget.Row().caption.empty(); })) {
            const auto bounds = row->GetComponent().getBounds();
            // The text ends 12 pixels left of its control. It is one row high whatever the
            // control's height, so it stays level with the first line of a tall one.
            g.drawText(ToJuce(row->Row().caption), 0, bounds.getY(), bounds.getX() - kCaptionGap,
                       DDialogWidget::kRowHeight, juce::Justification::centredRight, false);
        }
    }

    // Typing goes to the first field. No button starts with the focus, so a stray space bar answers nothing.
    void focusGained(FocusChangeType) override
    {
        if (auto* field = FindShown([](const DDialogWidget& widget) { return IsField(widget) && widget.IsEnabled(); }))
            field->Focus();
    }

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    using juce::KeyListener::keyStateChanged;

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override
    {
        // Null when the key came to the dialog itself and not to a shown control.
        DDialogWidget* focused =
            FindShown([=](const DDialogWidget& widget) { return &widget.GetComponent() == origin; });
        if (key.isKeyCode(juce::KeyPress::escapeKey))
            Send(EscapeCommand());
        else if (key.isKeyCode(juce::KeyPress::returnKey) && focused && IsButton(*focused))
            focused->Press();
        else if (key.isKeyCode(juce::KeyPress::returnKey))
            PressDefaultButton();
        else if (key.isKeyCode(juce::KeyPress::tabKey) && hasKeyboardFocus(false))
            FocusFirstControl();
        else
            return key.isKeyCode(juce::KeyPress::spaceKey) && focused && focused->Press();
        // Escape, Return and a handled Tab count as used even if nothing was pressed, so the
        // control does not act on them as well.
        return true;
    }

    void FocusFirstControl()
    {
        if (juce::Component* first = createKeyboardFocusTraverser()->getDefaultComponent(this))
            first->grabKeyboardFocus();
    }

    DCommandId EscapeCommand() const
    {
        // The first of these with a shown button wins, so a dialog with No but no Cancel answers
        // No. Without any of them Escape still sends kButtonCancel.
        for (const DCommandId command : {kButtonCancel, kButtonNot, kButtonNo})
            if (FindButton(command))
                return command;
        return kButtonCancel;
    }

    void userTriedToCloseWindow() override
    {
        if (!isCurrentlyBlockedByAnotherModalComponent())
            Send(kButtonCancel);
    }

    void Send(DCommandId command) override
    {
        // The handler is copied into the post, and the key or click that led here has finished by
        // the time it runs.
        if (command != kNoCommand)
            PostUnlessGone(*this, [handler = mHandler, command] { handler(command); });
    }

    void PressDefaultButton() override
    {
        if (auto* button =
                FindShown([](const auto& widget) { return widget.Row().kind == DControlKind::DefaultButton; }))
            button->Press();
    }

    const int mLeastWidth;
    const CommandHandler mHandler;
    std::vector<std::unique_ptr<DDialogWidget>> mWidgets;
};

} // namespace

std::unique_ptr<DPlatformDialog> DPlatformDialog::Create(const DDialogLayout& layout, CommandHandler handler)
{
    // Throws when there is no display, before any component is made.
    PrepareDesktop();
    return std::make_unique<Dialog>(layout, std::move(handler));
}

} // namespace marrowfen
