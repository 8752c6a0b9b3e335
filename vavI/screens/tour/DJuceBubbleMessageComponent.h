#pragma once

#include "screens/tour/DJuceLookAndFeel.h"
#include "screens/tour/TourSteps.h"

namespace marrowfen {

class DWindow;

/// A speech bubble of the tour: a desktop window of its own that floats over the main one, with a text and the controls
/// that the step asks for. It leaves the keyboard to the main window, and steps aside for its dialogs and menus.
/// Main thread only.
class DJuceBubbleMessageComponent : public juce::BubbleComponent, private juce::Timer {
public:
    struct Controls {
        bool back = false;
        bool proceed = false;
        bool audioHelp = false;
        /// The language chooser and the check box.
        bool firstStep = false;
    };

    DJuceBubbleMessageComponent(const DWindow& window, Controls controls);
    ~DJuceBubbleMessageComponent() override;

    void setPlacement(BubbleSide placement);
    /// The point is in screen pixels. The bubble appears after the delay.
    void showAt(juce::Point<int> point, const juce::String& text, const juce::Font& font, int delayMs);
    void pointAt(juce::Point<int> point);

    static constexpr int kTickMs = 77;
    static constexpr int kFadeMs = 150;
    /// From its expiry until a dismissed bubble has left the screen: its fade, and the tick that sees the fade's end.
    static constexpr int kLeavingMs = kFadeMs + kTickMs;

    /// Dismisses the bubble: it takes no more clicks, and fades out after the delay.
    void setExpiry(int delayMs);
    bool hasFadedOut() const { return !isTimerRunning(); }

    /// A click on the bubble takes the keyboard from the main window; this hands it back.
    void returnKeyboard() const;

    /// The last chance to point elsewhere.
    std::function<void()> onAppearing;
    /// Whether a bubble before this one is still on the screen. This one waits for it to leave, however late a busy
    /// machine has its fade end.
    std::function<bool()> isAnotherShowing;

    juce::TextButton exitButton{"Exit", "Exit"};
    juce::TextButton backButton{"Back", "Back"};
    juce::TextButton continueButton{"Continue", "Continue"};
    juce::TextButton audioHelpButton{"Audio Setup Help", "Audio Setup"};
    juce::ComboBox languageChooser{"ComboBox"};
    juce::ToggleButton launchCheckBox{"CheckBox"};

protected:
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

private:
    void mouseUp(const juce::MouseEvent&) override;
    void timerCallback() override;
    bool isInTheWay() const;
    juce::Rectangle<int> AllowedArea(juce::Point<int> point) const;

    const DWindow& mWindow;
    DJuceLookAndFeel mLookAndFeel;
    BubbleSide mPlacement = BubbleSide::Centred;
    juce::TextLayout mText;
    double mShowTime = 0;
    std::optional<double> mExpiry;
};

} // namespace marrowfen
