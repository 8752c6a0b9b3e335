#pragma once

#include <string_view>

namespace marrowfen {

class DNode;

/// The collaboration bridge while a session is connected, else null. Any thread.
DNode* ActiveRiffBridge();

/// The bridge is borrowed: set null before it disconnects.
void SetActiveRiffBridge(DNode* bridge);

/// Whether a node belongs to a riff or to the song layers, which is what a session shares.
bool IsRiffPath(std::string_view path);

} // namespace marrowfen
