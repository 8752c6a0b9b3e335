#pragma once

#include "network/http/DHTTPTransfer.h"

#include <string>

// Downloads are kept in the temp folder, each under the SHA-1 of its address. Any thread may call these.

namespace marrowfen {

inline constexpr char kDownloadCacheName[] = "com.fretgrove.caches.dbs";

std::string DownloadCacheFolder();
std::string DownloadCachePath(const std::string& address);

/// Downloads the address unless the cache has it. True when its file is there afterwards, whole.
bool FetchIntoCache(const std::string& address, const HTTPLimits& limits);
/// The next fetch goes to the network again.
void EvictFromCache(const std::string& address);

bool IsFetchedRemotePath(const std::string& address);
bool IsFailedRemotePath(const std::string& address);

/// Lets DPath::Exists and OpenStream reach addresses and user icon references through the cache.
void InstallRemotePaths();

} // namespace marrowfen
