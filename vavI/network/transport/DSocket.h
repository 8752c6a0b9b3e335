#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace marrowfen {

/// A connected TCP socket. One thread may send while another receives, and any may shut it down.
/// Failures throw a DException whose code is the errno value.
class DSocket {
public:
    /// Gives up after a few seconds, or when the calling thread is asked to stop.
    static std::unique_ptr<DSocket> Connect(const std::string& host, int port);

    /// Takes over a descriptor.
    explicit DSocket(int descriptor) : mDescriptor(descriptor) {}
    DSocket(const DSocket&) = delete;
    DSocket& operator=(const DSocket&) = delete;
    ~DSocket();

    /// How long Send waits for a peer that takes nothing.
    void SetSendTimeout(int64_t microseconds);

    void Send(std::string_view bytes);
    /// Waits for at least one byte. The end of the stream is a failure too.
    std::string Receive();

    /// Makes every Send and Receive fail, also those that are waiting.
    void Shutdown();

private:
    const int mDescriptor;
};

} // namespace marrowfen
