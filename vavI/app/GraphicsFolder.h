#pragma once

#include <string>
#include <vector>

namespace marrowfen {

// The panels' artwork comes in one folder for each window width, named after that width.

/// The widths that have a folder among the resources, the largest first.
std::vector<int> ListGraphicsWidths(const std::string& resourcesFolder);

/// The first of the widths whose window fits a screen of that size; 0 when none does.
int FirstWidthThatFits(const std::vector<int>& widths, float screenWidth, float screenHeight);

/// The folder that the "WindowWidth" preference asks for, or else the best one for the main screen. Tells the user when
/// none fits, and throws when there is none at all.
std::string ChooseGraphicsFolder();

} // namespace marrowfen
