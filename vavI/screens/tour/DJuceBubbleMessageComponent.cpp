/*
 * Places a tour bubble beside the point it refers to, and lets a timer decide at each tick whether
 * it may be seen. showAt lays out the text, opens the window, points it and starts the timer; from
 * then on timerCallback alone shows, hides and fades it. setExpiry sets the end, and the stopped
 * timer is what hasFadedOut reports. The text layout has to exist before the bubble is placed, and
 * the placement has to be set before that too, because both go into its bounds.
 */
#include "screens/tour/DJuceBubbleMessageComponent.h"

#include "windowing/platform/Desktop.juce.h"
#include "windowing/platform/WindowShape.juce.h"

namespace marrowfen {

namespace {

constexpr int kTextWidth = 256;
constexpr int kArrowLength = 10;
constexpr int kPadding = 12;
constexpr int kRowHeight = 24;
constexpr int kRowGap = 8;
constexpr int kNarrowButtonWidth = 56;
constexpr int kContinueWidth = 100;

double Now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

DJuceBubbleMessageComponent::DJuceBubbleMessageComponent(const DWindow& window, Controls controls) : mWindow(window)
{
    // Without a compositor, anything translucent would come out black: JUCE's shadow too.
    setOpaque(true);
    setComponentEffect(nullptr);
    setLookAndFeel(&mLookAndFeel);
    setInterceptsMouseClicks(true, true);
    setMouseClickGrabsKeyboardFocus(false);
    addMouseListener(this, /*wantsEventsForAllNestedChildComponents=*/true);

    // Which widgets are visible is settled here, and getContentSize later makes room only for
    // those. Exit is offered at every step.
    const std::pair<Component*, bool> widgets[] = {
        {&languageChooser, controls.firstStep}, {&launchCheckBox, controls.firstStep},
        {&audioHelpButton, controls.audioHelp}, {&backButton, controls.back},
        {&continueButton, controls.proceed},    {&exitButton, true}};
    for (const auto& [widget, shown] : widgets) {
        widget->setWantsKeyboardFocus(false);
        widget->setMouseClickGrabsKeyboardFocus(false);
        widget->setVisible(shown);
        addChildComponent(widget);
    }
}

DJuceBubbleMessageComponent::~DJuceBubbleMessageComponent()
{
    // The look and feel is a member, destroyed before the buttons and the base class, and JUCE
    // wants it out of use by then.
    setLookAndFeel(nullptr);
}

// Placing

void DJuceBubbleMessageComponent::setPlacement(BubbleSide placement)
{
    mPlacement = placement;
    // The value is handed on as JUCE's placement flags, so the enumerators have to agree with
    // those.
    setAllowedPlacement(static_cast<int>(placement));
}

void DJuceBubbleMessageComponent::showAt(juce::Point<int> point, const juce::String& text, const juce::Font& font,
                                         int delayMs)
{
    juce::AttributedString styled;
    styled.append(text, font, juce::Colours::white);
    styled.setLineSpacing(2.0f);
    mText.createLayout(styled, kTextWidth);

    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    pointAt(point);
    mShowTime = Now() + delayMs;
    startTimer(kTickMs);
    // Runs the first check now, so that a bubble without a delay need not wait 77 ms for the first
    // tick.
    timerCallback();
}

void DJuceBubbleMessageComponent::pointAt(juce::Point<int> point)
{
    // Also gives the bubble its size, which the centring and AllowedArea below depend on.
    setPosition(point, kArrowLength);
    const bool centred = mPlacement == BubbleSide::Centred;
    if (centred)
        setCentrePosition(point);
    setBounds(getBounds().constrainedWithin(AllowedArea(point)));

    // The point of the bubble's own area that lies nearest to the target, in local coordinates: a
    // target at (-4, 50) puts the tip at (0, 50).
    const auto tip = getLocalBounds().getConstrainedPoint(point - getPosition());
    // Set before the outline is asked for, since the arrow is part of it.
    mLookAndFeel.SetArrowTip(centred ? std::nullopt : std::optional(tip.toFloat()));
    SetWindowShape(*this, mLookAndFeel.Outline(getLocalBounds().reduced(kArrowLength).toFloat()));
    repaint();
}

// Inside the main window, where the control is that it points at; a bubble that hung over the edge would cover
// whatever lies beside the window, and its buttons might be out of reach.
juce::Rectangle<int> DJuceBubbleMessageComponent::AllowedArea(juce::Point<int> point) const
{
    juce::Rectangle<int> area;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(point))
        area = display->userArea;
    if (const Component* owner = ComponentOf(&mWindow)) {
        const juce::Rectangle<int> window = owner->getScreenBounds();
        // A main window smaller than the bubble cannot hold it, and then the whole user area of
        // the display is allowed.
        if (window.getWidth() >= getWidth() && window.getHeight() >= getHeight())
            area = area.isEmpty() ? window : area.getIntersection(window);
    }
    return area;
}

// JUCE asks for the size whenever the bubble is placed, which is when the controls are laid out.
void DJuceBubbleMessageComponent::getContentSize(int& width, int& height)
{
    constexpr int kMargin = kArrowLength + kPadding;
    // Rows are in the bubble's coordinates, arrow margin included. With a text 100 high the first
    // row is at 22 + 100 + 12 = 134; two visible widgets move the button row to 198, and it ends
    // at 222.
    juce::Rectangle<int> row(kMargin, kMargin + juce::roundToInt(mText.getHeight()) + kPadding, kTextWidth, kRowHeight);
    for (Component* widget : std::initializer_list<Component*>{&languageChooser, &launchCheckBox, &audioHelpButton}) {
        if (!widget->isVisible())
            continue;
        widget->setBounds(row);
        row.translate(0, kRowHeight + kRowGap);
    }
    continueButton.setBounds(row.withSizeKeepingCentre(kContinueWidth, kRowHeight));
    backButton.setBounds(row.withWidth(kNarrowButtonWidth));
    exitButton.setBounds(row.withLeft(row.getRight() - kNarrowButtonWidth));

    width = kTextWidth + 2 * kPadding;
    // The content starts below the arrow margin, so that is taken off again: 222 + 12 - 10 = 224.
    height = row.getBottom() + kPadding - kArrowLength;
}

void DJuceBubbleMessageComponent::paintContent(juce::Graphics& g, int width, int height)
{
    mText.draw(g, juce::Rectangle(width, height).reduced(kPadding).toFloat());
}

// Coming and going

void DJuceBubbleMessageComponent::setExpiry(int delayMs)
{
    setInterceptsMouseClicks(false, false);
    mExpiry = Now() + delayMs;
    // Overtaken before it has appeared.
    if (!isVisible())
        stopTimer();
}

void DJuceBubbleMessageComponent::timerCallback()
{
    // Negative while the delay still runs, then the share of the fade that is over: 75 ms after
    // the expiry it is 0.5, and so is the opacity.
    const double faded = mExpiry ? (Now() - *mExpiry) / double{kFadeMs} : 0;
    if (faded >= 1)
        stopTimer();
    else if (faded > 0)
        SetWindowOpacity(*this, 1 - faded);

    // Checked at every tick, so a bubble that gave way to a dialog comes back once the dialog has
    // closed. When the fade is complete this turns false and hides the window for good.
    const bool due = faded < 1 && Now() >= mShowTime && !isInTheWay() && !(isAnotherShowing && isAnotherShowing());
    const bool appearing = due && !isVisible();
    // Called while the bubble is still hidden, so that pointAt can move it unseen. It runs again
    // at each reappearance.
    if (appearing && onAppearing)
        onAppearing();
    setVisible(due);
    if (appearing)
        toFront(/*shouldAlsoGainKeyboardFocus=*/false);
}

// The window manager knows nothing of a temporary window, and would leave it on top of whatever is to be answered.
bool DJuceBubbleMessageComponent::isInTheWay() const
{
    const Component* owner = ComponentOf(&mWindow);
    if (!owner || !owner->isShowing())
        return true;
    // The chooser's own list is exempt, or opening it would hide the bubble it belongs to.
    return getCurrentlyModalComponent() && !languageChooser.isPopupActive();
}

void DJuceBubbleMessageComponent::mouseUp(const juce::MouseEvent&)
{
    if (!languageChooser.isPopupActive())
        returnKeyboard();
}

void DJuceBubbleMessageComponent::returnKeyboard() const
{
    if (Component* owner = ComponentOf(&mWindow); owner && owner->isShowing())
        owner->grabKeyboardFocus();
}

} // namespace marrowfen
