/*
 * Listens on loopback and gives each accepted connection a socket in mClients and a thread in
 * mServers. One acceptor thread adds to both under mMutex. Sockets stay in mClients after their
 * connection ends, so AcceptedCount covers past connections and pointers to them hold until the
 * listener goes.
 */
#include "support/network/LoopbackListener.h"

#include "foundation/DException.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marrowfen::test {

LoopbackListener::LoopbackListener(std::function<void(DSocket&)> serve)
    : mServe(std::move(serve)), mDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // The port is left at 0, which lets the system pick a free one; getsockname then reads it
    // back.
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (bind(mDescriptor, generic, size) != 0 || listen(mDescriptor, SOMAXCONN) != 0)
        throw DException("Cannot listen on loopback.");
    getsockname(mDescriptor, generic, &size);
    mPort = ntohs(address.sin_port);
    mAcceptor = std::make_unique<DThread>("listener", [this] { AcceptClients(); });
}

LoopbackListener::~LoopbackListener()
{
    // The order matters: this makes the waiting accept4 fail, which ends AcceptClients. Once the
    // acceptor is gone no client can be added, so DropClients reaches them all and the serving
    // threads can finish.
    shutdown(mDescriptor, SHUT_RDWR);
    mAcceptor.reset();
    DropClients();
    mServers.clear();
    close(mDescriptor);
}

size_t LoopbackListener::AcceptedCount() const
{
    const std::lock_guard guard(mMutex);
    return mClients.size();
}

void LoopbackListener::DropClients()
{
    const std::lock_guard guard(mMutex);
    for (const auto& client : mClients)
        client->Shutdown();
}

void LoopbackListener::AcceptClients()
{
    for (int descriptor; (descriptor = accept4(mDescriptor, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        const std::lock_guard guard(mMutex);
        // The pointer stays good when the vector grows, since only the unique_ptr moves.
        DSocket* client = mClients.emplace_back(std::make_unique<DSocket>(descriptor)).get();
        mServers.push_back(std::make_unique<DThread>("server", [this, client] {
            try {
                mServe(*client);
            } catch (const DException&) {
                // The client has gone.
            }
            client->Shutdown();
        }));
    }
}

} // namespace marrowfen::test
