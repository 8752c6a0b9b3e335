#pragma once

#include <string>
#include <vector>

namespace marrowfen {

// The temp folder's two caches: the shared songs, and the downloads. Both can be fetched again.

void DeleteLinkCache();
void DeleteCaches();

/// A shared song that a run which ended abruptly left with takes that had not reached its server.
struct UnsentTakes {
    std::string songFolder;
    /// The song file, or folder, that DWorkFolder::SetAside made of it; empty when that failed.
    std::string keptIn;
};

/// Sets aside each such song, as the clean end of its session would have. A song that needs no setting aside, or has
/// been set aside, is not looked at again.
std::vector<UnsentTakes> SetAsideUnsentTakes();

/// Once there are more than eight shared songs, drops the one that was used longest ago, and the downloads with it.
void CleanLinkCache();

} // namespace marrowfen
