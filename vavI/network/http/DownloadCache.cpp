/*
 * Keeps downloaded bodies as files named after their address, and remembers in memory how the last
 * fetch of an address went. FetchIntoCache takes a file already on disk as a hit, else downloads
 * it, and records the outcome; EvictFromCache undoes both. CachedRemotePaths puts this behind
 * DRemotePaths, and its Exists asks the outcomes first, so that a known address costs no network.
 */
#include "network/http/DownloadCache.h"

#include "foundation/DException.h"
#include "foundation/DLock.h"
#include "foundation/Format.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DRemotePaths.h"
#include "foundation/files/DReplacementFile.h"
#include "network/ServiceAddresses.h"
#include "network/http/DHTTPStream.h"
#include "network/http/DHTTPTransfer.h"

#include <openssl/sha.h>

#include <map>
#include <vector>

namespace marrowfen {

namespace {

constexpr int64_t kCopySize = 64 * 1024;

enum class Outcome { Unknown, Fetched, Failed };

// The lock guards the map, as fetches run on several threads. An address without an entry is
// Unknown.
class Outcomes {
public:
    Outcome Of(const std::string& address)
    {
        const DScopedLock guard(mLock);
        const auto found = mByAddress.find(address);
        return found == mByAddress.end() ? Outcome::Unknown : found->second;
    }

    void Set(const std::string& address, Outcome outcome)
    {
        const DScopedLock guard(mLock);
        mByAddress[address] = outcome;
    }

private:
    DLock mLock;
    std::map<std::string, Outcome> mByAddress;
};

Outcomes gOutcomes;

bool Download(const std::string& address, const std::string& path, const HTTPLimits& limits)
{
    DHTTPTransfer transfer(address, limits);
    if (transfer.Failed() || !DPath::CreateFolder(DownloadCacheFolder()))
        return false;
    try {
        DReplacementFile replacement(path);
        const auto file = DFileStream::Create(replacement.Path(), StreamMode::Write);
        std::vector<char> bytes(kCopySize);
        // Read gives 0 at the end and after a failure alike, so Failed is asked again before the
        // commit. A body that broke off must not land in the cache, where its mere presence counts
        // as a hit.
        while (const int64_t count = transfer.Read(bytes.data(), kCopySize))
            file->Write(bytes.data(), count);
        return !transfer.Failed() && replacement.Commit();
    } catch (const DException& error) {
        DException::Log(error);
        return false;
    }
}

class CachedRemotePaths final : public DRemotePaths {
public:
    bool Exists(const std::string& path) override
    {
        const std::string address = UserIconUrlFromReference(path);
        // A failed address is not tried again here until it is evicted or another call, such as
        // Open, has fetched it. Otherwise each question about a missing icon would wait for the
        // network.
        return IsFetchedRemotePath(address) ||
               (!IsFailedRemotePath(address) && FetchIntoCache(address, kPictureLimits));
    }

    std::unique_ptr<DStream> Open(const std::string& path) override
    {
        return std::make_unique<DHTTPStream>(UserIconUrlFromReference(path), kPictureLimits);
    }
};

} // namespace

std::string DownloadCacheFolder()
{
    return GetTempFolder() + kDownloadCacheName + "/";
}

std::string DownloadCachePath(const std::string& address)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(address.data()), address.size(), digest);
    std::string path = DownloadCacheFolder();
    // Two digits for each of the 20 bytes: 0x0a gives "0a", and the name has 40 characters.
    for (const unsigned char byte : digest)
        path += Format("%02x", byte);
    return path;
}

bool FetchIntoCache(const std::string& address, const HTTPLimits& limits)
{
    const std::string path = DownloadCachePath(address);
    // The limits matter only for a download; a file from an earlier run is taken as it is.
    const bool fetched = DPath::IsFile(path) || (!address.empty() && Download(address, path, limits));
    gOutcomes.Set(address, fetched ? Outcome::Fetched : Outcome::Failed);
    return fetched;
}

void EvictFromCache(const std::string& address)
{
    DPath::Delete(DownloadCachePath(address));
    // Forgetting a failure lets Exists try the address again.
    gOutcomes.Set(address, Outcome::Unknown);
}

bool IsFetchedRemotePath(const std::string& address)
{
    return gOutcomes.Of(address) == Outcome::Fetched;
}

bool IsFailedRemotePath(const std::string& address)
{
    return gOutcomes.Of(address) == Outcome::Failed;
}

void InstallRemotePaths()
{
    DRemotePaths::Install(std::make_shared<CachedRemotePaths>());
}

} // namespace marrowfen
