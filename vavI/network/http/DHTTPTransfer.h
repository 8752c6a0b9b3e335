#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

/// What a request may take, to suit what it fetches. A slow or hostile server must not hold anyone for longer than
/// the thing is worth waiting for, nor fill the memory or the disk.
struct HTTPLimits {
    /// From the request to the end of the body.
    int64_t seconds = 0;
    int64_t largestBody = 0;
};

/// The launch notice, which the window waits for.
inline constexpr HTTPLimits kNoticeLimits{.seconds = 5, .largestBody = 64 * 1024};
/// The list of a device's songs, or one of them.
inline constexpr HTTPLimits kListLimits{.seconds = 15, .largestBody = 8 * 1024 * 1024};
/// A picture or a user's icon.
inline constexpr HTTPLimits kPictureLimits{.seconds = 60, .largestBody = 16 * 1024 * 1024};
/// A recording, which is large and may come over a slow network.
inline constexpr HTTPLimits kRecordingLimits{.seconds = 30 * 60, .largestBody = int64_t{1} << 30};

/// One GET request, whose body is pulled from the network as it is read. A server that cannot be reached, answers
/// with an error, stalls, breaks off or goes beyond the limits makes it fail; nothing throws.
class DHTTPTransfer {
public:
    /// Waits for the start of the body.
    DHTTPTransfer(const std::string& address, const HTTPLimits& limits);
    /// Sets up the network libraries, once. Their clean-up at exit runs before that of anything made earlier, so an
    /// object that may still be downloading when the program ends calls this before it is made.
    static bool Start();
    DHTTPTransfer(const DHTTPTransfer&) = delete;
    DHTTPTransfer& operator=(const DHTTPTransfer&) = delete;
    ~DHTTPTransfer();

    bool Failed() const { return mFailed; }
    /// When the server did not state the length, this waits for the whole body.
    int64_t Length();
    int64_t Position() const { return mPosition; }
    /// Fewer bytes than asked only at the end, or after a failure.
    int64_t Read(void* destination, int64_t count);

private:
    static size_t Receive(char* bytes, size_t, size_t count, void* transfer);
    void FillTo(size_t size);

    const int64_t mLargestBody;
    void* const mRequest;
    void* const mDriver;
    std::string mUnread;
    int64_t mPosition = 0;
    bool mFinished = false;
    bool mFailed = false;
};

} // namespace marrowfen
