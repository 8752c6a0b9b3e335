#pragma once

namespace marrowfen {

// The temp folder's two caches: the shared songs, and the downloads. Both can be fetched again.

void DeleteLinkCache();
void DeleteCaches();

/// Once there are more than eight shared songs, drops the one that was used longest ago, and the downloads with it.
void CleanLinkCache();

} // namespace marrowfen
