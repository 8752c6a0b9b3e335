#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>

// A riff's saved values on their way to another riff. The keys of each result still begin with the source's path.

namespace marrowfen {

class DRiffBay;

inline constexpr char kSuffixRiffTitle[] = ".title";

struct ListPlace {
    int64_t column = 0;
    int64_t row = 0;
};

/// Where in the riff list a command wants its riff, if it says so.
std::optional<ListPlace> RequestedPlace(const DMessage& command);

bool HasSongLayersMark(const DMessage& settings);

/// What a new riff takes over from the current one, but for the lead-in: its timing and its backing instruments.
DMessagePtr BackingSettingsOf(DRiffBay& riff);

/// All of a riff, under another title. Without a place, the riff list finds one.
DMessagePtr DuplicateSettingsOf(DRiffBay& riff, const std::string& title, std::optional<ListPlace> place);

/// Puts the demo drummer, switched off, in place of a drum session that this computer lacks. In a shared song such a
/// riff comes from another computer, so its loops and ReWire go too.
void ReplaceUnusableBacking(DMessage& settings, const std::string& riffPath, bool sharedSong);

} // namespace marrowfen
