#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowfen {

/// Cuts a top-level component's window to an outline in its own coordinates. This needs no compositor.
void SetWindowShape(juce::Component& window, const juce::Path& outline);

/// From 0 to 1. Only a compositor heeds it.
void SetWindowOpacity(juce::Component& window, double opacity);

} // namespace marrowfen
