/*
 * Gives the tour bubbles their colours, fonts and shape. The bubble component sets the arrow tip
 * and cuts its window to Outline; drawBubble strokes the same path, so border and window edge
 * coincide as long as both are given the same body.
 */
#include "screens/tour/DJuceLookAndFeel.h"

#include "windowing/platform/DLookAndFeel.juce.h"

namespace marrowfen {

namespace {

constexpr juce::uint32 kOrange = 0xffd35d00;
constexpr juce::uint32 kOffWhite = 0xffeeeeee;
constexpr float kCornerSize = 5.0f;
constexpr float kArrowHalfWidth = 7.5f;
constexpr float kBorderWidth = 1.33f;

} // namespace

DJuceLookAndFeel::DJuceLookAndFeel() : LookAndFeel_V4(getLightColourScheme())
{
    using namespace juce;
    // The tooltip colours serve as the bubble's: drawBubble looks up its fill and its border under
    // these ids.
    setColour(TooltipWindow::backgroundColourId, Colour(kOrange));
    for (const int id : {TooltipWindow::textColourId, TooltipWindow::outlineColourId})
        setColour(id, Colour(kOffWhite));
    for (const int id :
         std::initializer_list<int>{TextButton::buttonColourId, TextButton::buttonOnColourId, ComboBox::outlineColourId,
                                    ComboBox::backgroundColourId, ToggleButton::textColourId,
                                    ToggleButton::tickColourId, ToggleButton::tickDisabledColourId})
        setColour(id, Colours::white);
    for (const int id : {TextButton::textColourOffId, TextButton::textColourOnId})
        setColour(id, Colours::black);
}

juce::Path DJuceLookAndFeel::Outline(juce::Rectangle<float> body) const
{
    juce::Path outline;
    // The area passed to addBubble has to contain the tip as well as the body. The tip is
    // therefore added as a rectangle of 1 by 1, and the union is widened by one on each side: a
    // body from x = 10 with a tip at x = 0 gives an area from x = -1.
    if (mArrowTip)
        outline.addBubble(body, body.getUnion({*mArrowTip, *mArrowTip + juce::Point(1.0f, 1.0f)}).expanded(1.0f),
                          *mArrowTip, kCornerSize, kArrowHalfWidth);
    else
        outline.addRoundedRectangle(body, kCornerSize);
    return outline;
}

void DJuceLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                  const juce::Rectangle<float>& body)
{
    // The window is cut to the outline, so all of it is filled, and only the inner half of the stroke shows.
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.strokePath(Outline(body), juce::PathStrokeType(2 * kBorderWidth));
}

juce::Font DJuceLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return DLookAndFeel::ButtonFont();
}

juce::Font DJuceLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return DLookAndFeel::TextFont();
}

} // namespace marrowfen
