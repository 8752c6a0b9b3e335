#pragma once

#include "foundation/DThread.h"
#include "network/transport/DSocket.h"
#include "network/transport/WireFormat.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace marrowfen {

/// Frames and remote calls over one socket, with a thread that sends and one that receives. It never opens again once
/// it has closed. Any thread may call it.
class DConnection {
public:
    /// Both are called on the connection's threads, and must not destroy it.
    struct Listener {
        /// Every frame that is not the reply to a call. An exception ends the connection.
        std::function<void(const Frame&)> received;
        /// At most once, and not after Close. `refusal` says what of the server's was refused, when that ended it.
        std::function<void(int error, const std::string& refusal)> lost;
    };

    /// `patience`, in microseconds, limits the wait for a reply and for a peer that takes nothing.
    DConnection(std::unique_ptr<DSocket> socket, int64_t patience, Listener listener);
    ~DConnection();

    bool IsOpen() const;
    /// Drops what is still queued.
    void Close() { MarkClosed(); }
    /// Closes, and tells the listener.
    void Fail(int error, const std::string& refusal = {});

    /// Queues a frame and returns at once.
    void Send(const DMessage& message, std::string_view data = {});
    /// Waits until everything queued has gone out. False when the connection has closed.
    bool Drain();
    /// Sends the request under a new call number. Null when no reply comes.
    DMessagePtr Call(DMessage request);

private:
    bool MarkClosed();
    void RunUntilFailure(void (DConnection::*loop)());
    void SendLoop();
    void ReceiveLoop();
    bool AcceptReply(const DMessagePtr& message);
    bool Deliver(const Frame& frame);

    const std::unique_ptr<DSocket> mSocket;
    const int64_t mPatience;
    const Listener mListener;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = true;
    std::deque<std::string> mOutgoing;       // A frame stays here until it has been sent.
    std::map<int64_t, DMessagePtr> mReplies; // By call number; null while the caller waits.
    int64_t mLastCallId = 0;

    DThread mSender;
    DThread mReceiver;
};

} // namespace marrowfen
