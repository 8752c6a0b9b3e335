#pragma once

#include "foundation/Geometry.h"

namespace marrowfen {

/// One entry of a graphics context's state stack. Lengths are in logical units.
struct DGraphicsState {
    /// When set, `clipRect` narrows the clip that is already in force.
    bool clip = false;
    DRect clipRect{0, 0, 1, 1};
    DColor strokeColor{0, 0, 0, 255};
    float lineWidth = 1.0f;
    bool roundCaps = false;
    /// Also the colour of text.
    DColor fillColor{255, 0, 0, 255};
    bool antialias = true;
};

} // namespace marrowfen
