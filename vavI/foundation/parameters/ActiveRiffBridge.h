#pragma once

namespace marrowfen {

class DNode;

/// The collaboration bridge while a session is connected, else null. Any thread.
DNode* ActiveRiffBridge();

/// The bridge is borrowed: set null before it disconnects.
void SetActiveRiffBridge(DNode* bridge);

} // namespace marrowfen
