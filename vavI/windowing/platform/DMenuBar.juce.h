#pragma once

#include "windowing/DCommandId.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowfen {

/// The application's menus, along the top of a window.
class DMenuBar : public juce::Component, private juce::MenuBarModel {
public:
    static constexpr int kHeight = 26;

    explicit DMenuBar(std::function<void(DCommandId)> chosen);

    /// Chooses the item that has this shortcut; false when none has.
    bool HandleShortcut(const juce::KeyPress& key);

    void resized() override;

private:
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int itemId, int menuIndex) override;

    const std::function<void(DCommandId)> mChosen;
    juce::MenuBarComponent mBar{this};
};

} // namespace marrowfen
