#pragma once

#include "DTheme.h"
#include "Files.h"

namespace marrowfen::skin {

/// Draws a panel's backdrops and controls, and returns them as the entries of its archive.
Entries DrawPanel(const DTheme& theme, const std::vector<DStatement>& description);

} // namespace marrowfen::skin
