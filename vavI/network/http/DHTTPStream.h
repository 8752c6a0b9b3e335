#pragma once

#include "foundation/files/DStream.h"
#include "network/http/DHTTPTransfer.h"

#include <memory>

namespace marrowfen {

/// Reads what an HTTP address holds. Making one waits for the network, within time limits; one that has failed is
/// empty.
class DHTTPStream final : public DStream {
public:
    enum class Caching {
        Keep,    ///< Through the download cache, where it stays.
        Discard, ///< Through the download cache, until the stream goes.
        Direct,  ///< Straight from the network, as it is read.
    };

    DHTTPStream(std::string address, const HTTPLimits& limits, Caching caching = Caching::Keep);
    ~DHTTPStream() override;

    /// Has the next stream download the address again.
    static void Evict(const std::string& address);

    /// A direct stream can also fail later, while it is read.
    bool Failed() const;

    bool IsOpen() const override { return !Failed(); }
    std::string GetPath() const override { return mAddress; }
    bool Supports(StreamCapability capability) const override { return capability != StreamCapability::Write; }
    int64_t GetLength() override;
    int64_t Read(void* destination, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    int64_t ReadAlternate(void*, int64_t) override { return 0; }
    int64_t SeekAlternate(int64_t, SeekOrigin) override { return 0; }

private:
    int64_t SeekTransfer(int64_t position);

    const std::string mAddress;
    const HTTPLimits mLimits;
    const Caching mCaching;
    std::unique_ptr<DStream> mCachedFile;
    std::unique_ptr<DHTTPTransfer> mTransfer;
};

} // namespace marrowfen
