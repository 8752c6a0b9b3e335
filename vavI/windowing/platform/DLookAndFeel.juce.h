/*
 * Gives JUCE's stock widgets the skin's colours, fonts and shapes. The class overrides chosen
 * drawing and sizing hooks of LookAndFeel_V4, and hooks it does not override keep their V4
 * behaviour. Its constructor is private, so other code reaches the look through Install and
 * otherwise uses the static helpers, which need no instance. Components that paint themselves take
 * the same palette and fonts, so a change here shows in them too.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowfen {

/// The skin's colours.
namespace Palette {
// Values are ARGB with alpha first: 0xFF16201C is red 0x16, green 0x20, blue 0x1C at full alpha.
// Components that declare themselves opaque fill with these colours, so the alpha must stay 0xFF.
inline const juce::Colour kChassis{0xFF16201C};
inline const juce::Colour kDeck{0xFF23322C};
inline const juce::Colour kDarkKey{0xFF384C43};
inline const juce::Colour kFace{0xFFF6F2E9};
inline const juce::Colour kTray{0xFFE5E2DA};
inline const juce::Colour kKey{0xFFE4DDCE};
inline const juce::Colour kWell{0xFFFFFDF8};
inline const juce::Colour kLine{0xFFCBC4B5};
inline const juce::Colour kInk{0xFF1C2622};
inline const juce::Colour kCaption{0xFF4C5650};
inline const juce::Colour kChalk{0xFFF1F0E8};
inline const juce::Colour kSage{0xFFAFBFB5};
inline const juce::Colour kActive{0xFF4FD69C};
inline const juce::Colour kArc{0xFF12845A};
} // namespace Palette

/// Draws menus and dialogs in the manner of the skin.
class DLookAndFeel : public juce::LookAndFeel_V4 {
public:
    static constexpr float kCornerRadius = 4.0f;
    static constexpr int kTextInset = 8;

    /// Makes it the look of every component. Calling it again does nothing.
    static void Install();
    static juce::Font TextFont();
    static juce::Font ButtonFont();
    /// JUCE has no such cursor of its own.
    static juce::MouseCursor NotAllowedCursor();
    static void DrawWell(juce::Graphics& g, juce::Rectangle<int> area, bool focused);

    // The height argument is ignored, so a taller button does not get larger text.
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return ButtonFont(); }
    juce::Font getComboBoxFont(juce::ComboBox&) override { return TextFont(); }
    juce::Font getPopupMenuFont() override { return TextFont(); }
    juce::Font getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&) override { return TextFont(); }

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& face, bool over,
                              bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool over, bool down) override;
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    // Empty on purpose: otherwise the V4 outline would be drawn over the editor.
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int, int& width, int& height) override;
    void drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&) override;
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& text, bool over, bool open,
                         bool, juce::MenuBarComponent&) override;
    // Zero leaves out the drop shadow that JUCE asks for by default.
    int getMenuWindowFlags() override { return 0; }
    /// JUCE would print a bell character on the standard output.
    void playAlertSound() override;

private:
    DLookAndFeel();
};

} // namespace marrowfen
