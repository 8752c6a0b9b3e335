#pragma once

#include "DStatement.h"

namespace marrowfen::skin {

/// The help panel's pages as one web page, so that the two never disagree. `page` is the HTML around them, in
/// which @CONTENTS@ and @CHAPTERS@ are replaced.
std::string WriteGuide(const std::vector<DStatement>& helpPanel, std::string page);

} // namespace marrowfen::skin
