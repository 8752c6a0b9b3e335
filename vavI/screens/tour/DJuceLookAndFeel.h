#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace marrowfen {

/// Draws the tour's bubble, in opaque orange, and the controls in it.
class DJuceLookAndFeel : public juce::LookAndFeel_V4 {
public:
    DJuceLookAndFeel();

    /// In the bubble's coordinates; none for a bubble without an arrow. It overrules the tip that JUCE works out, which
    /// misses its target once the bubble has been moved to fit the screen.
    void SetArrowTip(std::optional<juce::Point<float>> tip) { mArrowTip = tip; }
    juce::Path Outline(juce::Rectangle<float> body) const;

    void drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                    const juce::Rectangle<float>& body) override;
    juce::Font getTextButtonFont(juce::TextButton&, int) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;

private:
    std::optional<juce::Point<float>> mArrowTip;
};

} // namespace marrowfen
