/*
 * Gives JUCE's standard controls one common appearance. Install makes a single shared instance the
 * default, its constructor fills in the colours that JUCE looks up by id, and JUCE then calls the
 * draw and position methods whenever a control is painted or laid out. Text fields, combo boxes
 * and lists share DrawWell for their background. Focus shows as a kArc outline on buttons, toggles
 * and wells, and disabled controls are faded or covered.
 */
#include "windowing/platform/DLookAndFeel.juce.h"

#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

using namespace Palette;

namespace {

constexpr float kTextSize = 13.0f;
constexpr float kMarkSize = 16.0f;
constexpr int kChevronWidth = 24;
constexpr int kMenuItemHeight = 24;
constexpr int kMenuSeparatorHeight = 9;
constexpr float kDisabledOpacity = 0.45f;
constexpr float kPressedShade = 0.12f;
constexpr float kHoverShade = 0.05f;

float OpacityOf(const juce::Component& control)
{
    return control.isEnabled() ? 1.0f : kDisabledOpacity;
}

// Strokes an open line through points given relative to the origin. The list needs at least one
// point, since the first is read unconditionally.
void DrawPolyline(juce::Graphics& g, juce::Point<float> origin, std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    path.startNewSubPath(origin + *points.begin());
    for (const auto point : points)
        path.lineTo(origin + point);
    g.strokePath(path, {1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded});
}

} // namespace

DLookAndFeel::DLookAndFeel()
{
    // Text editors and lists have transparent backgrounds because their wells are painted
    // separately, and a solid colour would cover them.
    const std::pair<int, juce::Colour> colours[] = {
        {juce::ResizableWindow::backgroundColourId, kFace},
        {juce::Label::textColourId, kInk},
        {juce::TextButton::buttonColourId, kKey},
        {juce::TextButton::textColourOffId, kInk},
        {juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack},
        {juce::TextEditor::textColourId, kInk},
        {juce::TextEditor::highlightColourId, kActive.withAlpha(0.5f)},
        {juce::TextEditor::highlightedTextColourId, kInk},
        {juce::CaretComponent::caretColourId, kInk},
        {juce::ComboBox::textColourId, kInk},
        {juce::ListBox::backgroundColourId, juce::Colours::transparentBlack},
        {juce::ScrollBar::thumbColourId, kLine},
        {juce::PopupMenu::backgroundColourId, kWell},
        {juce::PopupMenu::textColourId, kInk},
        {juce::PopupMenu::highlightedBackgroundColourId, kActive},
        {juce::PopupMenu::highlightedTextColourId, kInk},
    };
    for (const auto& [id, colour] : colours)
        setColour(id, colour);
}

void DLookAndFeel::Install()
{
    // Like the toolkit itself, it is never destroyed.
    static DLookAndFeel* const instance = new DLookAndFeel;
    // Repeated calls change nothing while this instance is the default, but they bring it back if
    // another one has been set since.
    if (&getDefaultLookAndFeel() != instance)
        setDefaultLookAndFeel(instance);
}

juce::Font DLookAndFeel::TextFont()
{
    return MakeFont("Dialog", kTextSize);
}

juce::Font DLookAndFeel::ButtonFont()
{
    return MakeFont("DialogMedium", kTextSize);
}

juce::MouseCursor DLookAndFeel::NotAllowedCursor()
{
    constexpr int kSize = 20;
    const juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g(image);
    const auto ring = image.getBounds().toFloat().reduced(3.0f);
    // The bar's corners lie 5 pixels from the centre both ways, or 7.07 along the diagonal, so the
    // line ends on the ring, whose radius is 7.
    const auto bar = ring.reduced(2.0f);
    // The wide kChalk pass goes first and the narrow kInk pass over it, which leaves one pixel of
    // kChalk along both sides of every stroke. The order matters, as the wide pass would hide the
    // other.
    for (const auto& [colour, thickness] : {std::pair{kChalk, 4.0f}, std::pair{kInk, 2.0f}}) {
        g.setColour(colour);
        g.drawEllipse(ring, thickness);
        g.drawLine({bar.getTopLeft(), bar.getBottomRight()}, thickness);
    }
    // The hot spot is the centre of the ring.
    return {image, kSize / 2, kSize / 2};
}

void DLookAndFeel::DrawWell(juce::Graphics& g, juce::Rectangle<int> area, bool focused)
{
    // Half a pixel inwards, a line one pixel thick covers whole pixels and stays sharp.
    const auto well = area.toFloat().reduced(0.5f);
    g.setColour(kWell);
    g.fillRoundedRectangle(well, kCornerRadius);
    g.setColour(focused ? kArc : kLine);
    g.drawRoundedRectangle(well, kCornerRadius, 1.0f);
}

void DLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& face, bool over,
                                        bool down)
{
    const auto area = button.getLocalBounds().toFloat();
    // Pressed wins over hovering. With a shade of 0 the overlay is fully transparent and the face
    // keeps its colour.
    const float shade = down ? kPressedShade : over ? kHoverShade : 0.0f;
    g.setColour(face.overlaidWith(juce::Colours::black.withAlpha(shade)).withMultipliedAlpha(OpacityOf(button)));
    g.fillRoundedRectangle(area, kCornerRadius);
    const bool focused = button.hasKeyboardFocus(false);
    const float thickness = focused ? 2.0f : 1.0f;
    g.setColour(focused ? kArc : face.darker(0.15f));
    // A stroke spreads to both sides of its path, so moving in by half its thickness keeps it
    // inside the button: 1 pixel for the focused outline, 0.5 for the plain one.
    g.drawRoundedRectangle(area.reduced(thickness / 2), kCornerRadius, thickness);
}

void DLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    auto area = button.getLocalBounds().toFloat();
    // Cuts a strip off the left, centres a 16-pixel square in it and trims that to 15. What
    // remains in area is the room for the label.
    const auto mark = area.removeFromLeft(kMarkSize).withSizeKeepingCentre(kMarkSize, kMarkSize).reduced(0.5f);
    const bool isRadio = button.getRadioGroupId() != 0;
    const bool on = button.getToggleState();
    // Half the mark's size rounds the square into a circle, so radio buttons and check boxes share
    // the drawing below.
    const float radius = isRadio ? kMarkSize / 2 : kCornerRadius;

    g.setColour((on ? kActive : kWell).withMultipliedAlpha(OpacityOf(button)));
    g.fillRoundedRectangle(mark, radius);
    // An outline of kArc means switched on or focused; for a mark that is on, focus makes no
    // difference.
    g.setColour(on || button.hasKeyboardFocus(false) ? kArc : kLine.darker(0.2f));
    g.drawRoundedRectangle(mark, radius, 1.0f);

    g.setColour(kInk.withMultipliedAlpha(OpacityOf(button)));
    // The dot is 15 - 2 * 4.5 = 6 pixels across.
    if (on && isRadio)
        g.fillEllipse(mark.reduced(4.5f));
    else if (on)
        DrawPolyline(g, mark.getCentre(), {{-3.5f, 0.0f}, {-1.0f, 2.8f}, {3.5f, -3.0f}});
    g.setFont(TextFont());
    g.drawFittedText(button.getButtonText(), area.toNearestInt().withTrimmedLeft(kTextInset),
                     juce::Justification::centredLeft, 1);
}

void DLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Read-only text can have the focus, for instance to be scrolled or copied, but does not look
    // ready for typing.
    DrawWell(g, {width, height}, editor.hasKeyboardFocus(true) && !editor.isReadOnly());
    // The cover is one pixel smaller on each side, so the outline of the well stays visible around
    // it.
    if (!editor.isEnabled()) {
        g.setColour(kTray);
        g.fillRoundedRectangle(editor.getLocalBounds().toFloat().reduced(1.0f), kCornerRadius);
    }
}

void DLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Passing true also counts the focus of a child component, such as the box's label.
    DrawWell(g, {width, height}, box.hasKeyboardFocus(true));
    g.setColour(kCaption.withMultipliedAlpha(OpacityOf(box)));
    // Centres the chevron in the same strip on the right that positionComboBoxText keeps free of
    // text.
    DrawPolyline(g, box.getLocalBounds().removeFromRight(kChevronWidth).toFloat().getCentre(),
                 {{-4.0f, -2.0f}, {0.0f, 2.0f}, {4.0f, -2.0f}});
}

void DLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The order is top, left, bottom, right, so only the left side is inset.
    label.setBorderSize({0, kTextInset, 0, 0});
    label.setBounds(box.getLocalBounds().withTrimmedRight(kChevronWidth));
    label.setFont(TextFont());
}

void DLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(kWell);
    g.setColour(kLine);
    g.drawRect(0, 0, width, height);
}

void DLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int, int& width, int& height)
{
    height = isSeparator ? kMenuSeparatorHeight : kMenuItemHeight;
    // The extra three item heights, 72 pixels, leave room on both sides of the text: one 50 wide
    // gives an item of 122.
    width = TextFont().getStringWidth(text) + 3 * kMenuItemHeight;
}

void DLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(kChassis);
}

void DLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& text, bool over,
                                   bool open, bool, juce::MenuBarComponent&)
{
    const juce::Rectangle<int> area(width, height);
    if (over || open) {
        // An open menu keeps its own colour even while the mouse is over it.
        g.setColour(open ? kDarkKey : kDeck);
        g.fillRoundedRectangle(area.toFloat().reduced(2.0f), kCornerRadius);
    }
    g.setColour(over || open ? kChalk : kSage);
    g.setFont(TextFont());
    g.drawText(text, area, juce::Justification::centred);
}

// Sends JUCE's own alerts through the same Beep that the rest of the toolkit uses.
void DLookAndFeel::playAlertSound()
{
    Beep();
}

} // namespace marrowfen
