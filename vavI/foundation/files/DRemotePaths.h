#pragma once

#include <memory>
#include <string>

namespace marrowfen {

class DStream;

/// How DPath::Exists and OpenStream reach remote paths. The network layer installs one at start-up; until then no
/// remote path exists. It is called from any thread.
class DRemotePaths {
public:
    virtual ~DRemotePaths() = default;

    /// True when the path has been fetched or can be now; false at once when an earlier fetch failed.
    virtual bool Exists(const std::string& path) = 0;
    /// A stream that reads through the download cache.
    virtual std::unique_ptr<DStream> Open(const std::string& path) = 0;

    /// Null removes the one that is installed.
    static void Install(std::shared_ptr<DRemotePaths> remotePaths);
    static std::shared_ptr<DRemotePaths> Installed();
};

} // namespace marrowfen
