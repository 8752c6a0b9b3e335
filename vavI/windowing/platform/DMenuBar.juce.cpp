/*
 * Builds the menus from one table and turns clicks and shortcut keys into commands. JUCE asks for
 * the menu names and then for each menu's items, and both answers come from scanning the table. A
 * click and a matching shortcut meet in menuItemSelected, which posts the command to the main loop
 * instead of running it at once.
 */
#include "windowing/platform/DMenuBar.juce.h"

#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

namespace {

struct MenuItem {
    const char* menu;
    const char* title;
    DCommandId command;
    /// As it is shown, and as JUCE reads it.
    const char* shortcut = "";
    bool startsGroup = false;
};

// Table order is screen order: menus appear as first named here, and items follow their row order
// within a menu.
constexpr MenuItem kItems[] = {
    {"File", "New Song", kMenuNew, "Ctrl+N"},    {"File", "Open Song...", kMenuOpen, "Ctrl+O"},
    {"File", "Save", kMenuSave, "Ctrl+S", true}, {"File", "Save As...", kMenuSaveAs, "Ctrl+Shift+S"},
    {"File", "Quit", kMenuQuit, "Ctrl+Q", true}, {"Help", "Fretgrove Help", kMenuHelp, "F1"},
    {"Help", "About Fretgrove", kMenuAbout},
};

bool IsShortcutOf(const MenuItem& item, const juce::KeyPress& key)
{
    // Alt is left out: the window manager takes its release for itself, and it then seems to be held.
    const juce::KeyPress pressed(key.getKeyCode(), key.getModifiers().withoutFlags(juce::ModifierKeys::altModifier), 0);
    // Parsing needs spaces, so "Ctrl+Shift+S" becomes "Ctrl + Shift + S". Modifiers must match
    // exactly, so that key never triggers "Ctrl+S". An empty shortcut matches nothing.
    return *item.shortcut &&
           pressed == juce::KeyPress::createFromDescription(juce::String(item.shortcut).replace("+", " + "));
}

} // namespace

DMenuBar::DMenuBar(std::function<void(DCommandId)> chosen) : mChosen(std::move(chosen))
{
    addAndMakeVisible(mBar);
}

bool DMenuBar::HandleShortcut(const juce::KeyPress& key)
{
    for (const MenuItem& item : kItems)
        if (IsShortcutOf(item, key)) {
            menuItemSelected(static_cast<int>(item.command), 0);
            return true;
        }
    return false;
}

void DMenuBar::resized()
{
    mBar.setBounds(getLocalBounds());
}

juce::StringArray DMenuBar::getMenuBarNames()
{
    juce::StringArray names;
    for (const MenuItem& item : kItems)
        names.addIfNotAlreadyThere(item.menu);
    return names;
}

juce::PopupMenu DMenuBar::getMenuForIndex(int, const juce::String& name)
{
    juce::PopupMenu menu;
    for (const MenuItem& item : kItems) {
        if (name != item.menu)
            continue;
        if (item.startsGroup)
            menu.addSeparator();
        juce::PopupMenu::Item entry(item.title);
        entry.itemID = static_cast<int>(item.command);
        entry.shortcutKeyDescription = item.shortcut;
        menu.addItem(entry);
    }
    return menu;
}

void DMenuBar::menuItemSelected(int itemId, int)
{
    // The copied handler runs after JUCE's menu or key callback has returned, so it may destroy
    // the window that holds this bar.
    PostUnlessGone(*this, [chosen = mChosen, itemId] { chosen(static_cast<DCommandId>(itemId)); });
}

} // namespace marrowfen
