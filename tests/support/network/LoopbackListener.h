#pragma once

#include "foundation/DThread.h"
#include "network/transport/DSocket.h"

#include <functional>
#include <mutex>
#include <vector>

namespace marrowfen::test {

inline constexpr char kLoopback[] = "127.0.0.1";

/// Accepts connections on a free loopback port, and serves each on a thread of its own until the function returns or
/// throws.
class LoopbackListener {
public:
    explicit LoopbackListener(std::function<void(DSocket&)> serve);
    ~LoopbackListener();

    int Port() const { return mPort; }
    size_t AcceptedCount() const;
    /// Breaks off every connection.
    void DropClients();

private:
    void AcceptClients();

    const std::function<void(DSocket&)> mServe;
    const int mDescriptor;
    int mPort = 0;
    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<DSocket>> mClients;
    std::vector<std::unique_ptr<DThread>> mServers;
    std::unique_ptr<DThread> mAcceptor;
};

} // namespace marrowfen::test
