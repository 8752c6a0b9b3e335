#pragma once

namespace marrowfen {

class DControlFloatNode;

/// Sets a level node that a meter of the window shows. The window's meters fall unless they hear a level again, so a
/// level node is built to notify each value that it is given, and is told a steady level each time; silence it is told
/// once. Null is allowed.
void ShowLevel(DControlFloatNode* meter, float level);

} // namespace marrowfen
