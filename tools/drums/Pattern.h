#pragma once

#include "DKit.h"

namespace marrowfen::drums {

struct Loop {
    int ticks;
    std::string file;
};

/// Plays the rows under a `groove` or `fill` line, with the feel that its `part` line gives. Throws if one is
/// malformed.
Loop PlayPattern(const DKit& kit, const skin::DStatement& part, const skin::DStatement& section);

} // namespace marrowfen::drums
