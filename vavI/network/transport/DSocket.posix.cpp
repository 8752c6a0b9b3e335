/*
 * Makes TCP connections and moves bytes over them with POSIX calls; a failure to connect, send or
 * receive becomes a DException with an errno value. Connect uses non-blocking descriptors, so that
 * it can watch the deadline and a stop request, and then makes the connected one blocking, as Send
 * and Receive need it. Shutdown ends both from another thread, while closing is left to the
 * destructor.
 */
#include "network/transport/DSocket.h"

#include "foundation/DException.h"
#include "foundation/DThread.h"
#include "foundation/ScopeGuard.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace marrowfen {

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kConnectLimit = 5 * kSecond;
constexpr int kPollMilliseconds = 50;
constexpr size_t kReceiveSize = 64 * 1024;

// A server that has vanished without a word is noticed after about a minute.
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
// 30 idle seconds and 3 probes, 10 seconds apart, make 30 + 3 * 10 = 60.
constexpr int kKeepAliveProbes = 3;

DException NetworkError(int code)
{
    return DException(code, "Network error: " + std::generic_category().message(code));
}

// The kernel is told the size of Value, so its type must be the one that the option expects: int
// for the switches and counts, timeval for the send timeout.
template <class Value>
void SetOption(int descriptor, int level, int option, Value value)
{
    setsockopt(descriptor, level, option, &value, sizeof value);
}

int AwaitConnection(int descriptor, int64_t deadline)
{
    pollfd writable{.fd = descriptor, .events = POLLOUT};
    while (poll(&writable, 1, kPollMilliseconds) <= 0) {
        if (DThread::StopRequested())
            return ECANCELED;
        if (Microseconds() > deadline)
            return ETIMEDOUT;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // The descriptor also becomes writable when the attempt has failed. SO_ERROR tells the two
    // apart, with 0 for success.
    getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

int ConnectBefore(int descriptor, const addrinfo& address, int64_t deadline)
{
    if (connect(descriptor, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    return errno == EINPROGRESS ? AwaitConnection(descriptor, deadline) : errno;
}

void PrepareForTraffic(int descriptor)
{
    // On a non-blocking descriptor, recv would fail at once with EAGAIN whenever nothing has
    // arrived.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SetOption(descriptor, IPPROTO_TCP, TCP_NODELAY, 1);
    SetOption(descriptor, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
    SetOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
    SetOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
}

} // namespace

std::unique_ptr<DSocket> DSocket::Connect(const std::string& host, int port)
{
    if (host.empty() || port <= 0 || port > UINT16_MAX)
        throw NetworkError(EDESTADDRREQ);

    const int64_t deadline = Microseconds() + kConnectLimit;
    const addrinfo wanted{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* addresses = nullptr;
    // The error codes of getaddrinfo are not errno values, so one is chosen for them all.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &wanted, &addresses) != 0)
        throw NetworkError(EHOSTUNREACH);
    const ScopeGuard release([&] { freeaddrinfo(addresses); });

    int error = EHOSTUNREACH;
    for (const addrinfo* address = addresses; address; address = address->ai_next) {
        const int descriptor = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            continue;
        // Owns the descriptor, so a failed attempt closes it.
        auto candidate = std::make_unique<DSocket>(descriptor);
        // The addresses share one deadline: when the first takes 3 seconds, at most 2 are left for
        // the next. If none connects, the last error is the one reported.
        error = ConnectBefore(descriptor, *address, deadline);
        if (error == 0) {
            PrepareForTraffic(descriptor);
            return candidate;
        }
    }
    throw NetworkError(error);
}

DSocket::~DSocket()
{
    close(mDescriptor);
}

void DSocket::SetSendTimeout(int64_t microseconds)
{
    // 2500000 microseconds become 2 seconds and 500000 microseconds.
    SetOption(mDescriptor, SOL_SOCKET, SO_SNDTIMEO, timeval{microseconds / kSecond, microseconds % kSecond});
}

void DSocket::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // May take only a part, and the loop goes on with the rest. MSG_NOSIGNAL turns a peer that
        // has gone into an EPIPE error, where a signal could end the process.
        const ssize_t count = send(mDescriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0)
            bytes.remove_prefix(count);
        else if (errno != EINTR)
            throw NetworkError(errno == EAGAIN ? ETIMEDOUT : errno);
    }
}

std::string DSocket::Receive()
{
    char bytes[kReceiveSize];
    const ssize_t count = TEMP_FAILURE_RETRY(recv(mDescriptor, bytes, sizeof bytes, 0));
    // A count of 0 means that the peer has closed its side.
    if (count <= 0)
        throw NetworkError(count == 0 ? ECONNRESET : errno);
    return {bytes, static_cast<size_t>(count)};
}

void DSocket::Shutdown()
{
    // The descriptor stays taken until the destructor, so a thread still in Send or Receive cannot
    // hit another one opened under the same number.
    shutdown(mDescriptor, SHUT_RDWR);
}

} // namespace marrowfen
