#pragma once

#include "foundation/DMessage.h"

// Which of a riff's values travel between musicians, and how those from the server are put into it.

namespace marrowfen {

class DRiffBay;

/// The items whose keys lie below a node's path.
DMessagePtr ValuesBelow(const DMessage& values, const std::string& nodePath);

/// The riff's saved values without those of its layers, which travel one by one.
DMessagePtr ValuesWithoutLayers(const DMessage& values, const std::string& riffPath);

// These are for the engine's thread. They report nothing back to the bridge.

/// Sets the riff's nodes that the keys name. What would start its transport or open a file is left out.
void ApplyRemoteValues(DRiffBay& riff, const DMessage& values);
void ApplyRemoteBackup(DRiffBay& riff, const DMessage& preset);
/// Gives a strip the values of another musician's layer.
void ApplyRemoteStrip(DRiffBay& riff, int number, const DMessage& values);

} // namespace marrowfen
