#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

/// One GET request, whose body is pulled from the network as it is read. A server that cannot be reached, answers
/// with an error, stalls or breaks off makes it fail; nothing throws.
class DHTTPTransfer {
public:
    /// Waits for the start of the body.
    explicit DHTTPTransfer(const std::string& address);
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

    void* const mRequest;
    void* const mDriver;
    std::string mUnread;
    int64_t mPosition = 0;
    bool mFinished = false;
    bool mFailed = false;
};

} // namespace marrowfen
