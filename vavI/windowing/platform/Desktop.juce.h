#pragma once

#include "windowing/graphics/Graphics.juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowfen {

class DWindow;

inline constexpr int kDialogWindowFlags =
    juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton;

/// Readies the display and the look and feel for a new window. Throws when there is no display.
void PrepareDesktop();

/// Handles the events that Xlib has read ahead while it waited for a reply; false if there were none. JUCE watches
/// only the socket, and would leave them until the next event comes.
bool DispatchBufferedDisplayEvents();

/// Returns once the display has carried out all that it was asked to.
void SyncWithDisplay();

/// The part of the main screen that windows may take.
juce::Rectangle<int> ScreenArea();

/// Where a window of that size goes: over the middle of `parent`, or of the screen, and never off the screen.
juce::Rectangle<int> CentredOver(const juce::Component* parent, int width, int height);

/// Rings the display's bell.
void Beep();

/// The top-level component of an open window; null for none.
juce::Component* ComponentOf(const DWindow* window);

/// Tells the window manager to keep one top-level component above another, and to treat it as a dialog.
void KeepAbove(juce::Component& child, juce::Component* parent);

/// Runs a function from the main loop, outside the toolkit's own call stack, unless the component is gone by then.
void PostUnlessGone(juce::Component& component, std::function<void()> function);

} // namespace marrowfen
