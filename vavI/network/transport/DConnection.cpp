/*
 * Passes frames between its callers and one socket. Send and Call put encoded frames in a queue
 * that SendLoop empties; ReceiveLoop cuts what arrives into frames, hands replies to the waiting
 * Call and the others to the listener. One mutex guards the open flag, the queue and the replies,
 * and one condition variable announces their changes. A failure in either loop, like Close, ends
 * in MarkClosed, which wakes everyone who waits.
 */
#include "network/transport/DConnection.h"

#include "foundation/DException.h"
#include "network/NetworkMessages.h"

#include <utility>

namespace marrowfen {

namespace {

std::unique_ptr<DSocket> WithSendTimeout(std::unique_ptr<DSocket> socket, int64_t microseconds)
{
    socket->SetSendTimeout(microseconds);
    return socket;
}

} // namespace

// The threads are the last members, so all that they use is ready when they start.
DConnection::DConnection(std::unique_ptr<DSocket> socket, int64_t patience, Listener listener)
    : mSocket(WithSendTimeout(std::move(socket), patience)),
      mPatience(patience),
      mListener(std::move(listener)),
      mSender("SendThread", [this] { RunUntilFailure(&DConnection::SendLoop); }),
      mReceiver("RecvThread", [this] { RunUntilFailure(&DConnection::ReceiveLoop); })
{
}

DConnection::~DConnection()
{
    Close();
}

bool DConnection::IsOpen() const
{
    const std::lock_guard guard(mMutex);
    return mOpen;
}

void DConnection::Fail(int error, const std::string& refusal)
{
    // Only the first to close gets true, so the errors that Close causes in the two loops stay
    // silent. The listener runs without the mutex and may call IsOpen or Send.
    if (MarkClosed())
        mListener.lost(error, refusal);
}

bool DConnection::MarkClosed()
{
    const std::lock_guard guard(mMutex);
    // Frees a thread that is blocked in the socket's Send or Receive; the loops do not hold the
    // mutex there.
    mSocket->Shutdown();
    mChanged.notify_all();
    return std::exchange(mOpen, false);
}

void DConnection::Send(const DMessage& message, std::string_view data)
{
    std::string frame = EncodeFrame(message, data);
    const std::lock_guard guard(mMutex);
    if (mOpen)
        mOutgoing.push_back(std::move(frame));
    mChanged.notify_all();
}

bool DConnection::Drain()
{
    std::unique_lock lock(mMutex);
    // A closed connection ends the wait even with frames left in the queue.
    mChanged.wait(lock, [this] { return !mOpen || mOutgoing.empty(); });
    return mOpen;
}

DMessagePtr DConnection::Call(DMessage request)
{
    std::unique_lock lock(mMutex);
    request.SetInt64(kKeyCallId, ++mLastCallId);
    mOutgoing.push_back(EncodeFrame(request));
    mChanged.notify_all();

    // The lock is held from the queueing to the wait, so no reply can be handled before its slot
    // is there. Other calls may add and remove their slots meanwhile without harm to this
    // iterator.
    const auto reply = mReplies.try_emplace(mLastCallId).first;
    mChanged.wait_for(lock, std::chrono::microseconds(mPatience), [&] { return !mOpen || reply->second; });
    return mReplies.extract(reply).mapped();
}

void DConnection::RunUntilFailure(void (DConnection::*loop)())
{
    try {
        (this->*loop)();
    } catch (...) {
        Fail(DException::FromCurrent().Code());
    }
}

void DConnection::SendLoop()
{
    std::unique_lock lock(mMutex);
    while (true) {
        mChanged.wait(lock, [this] { return !mOpen || !mOutgoing.empty(); });
        if (!mOpen)
            return;
        // The emptied string stays at the front during the send, so that Drain does not take the
        // queue for empty too early.
        const std::string frame = std::move(mOutgoing.front());
        lock.unlock();
        mSocket->Send(frame);
        lock.lock();
        mOutgoing.pop_front();
        mChanged.notify_all();
    }
}

void DConnection::ReceiveLoop()
{
    std::string received;
    while (IsOpen()) {
        // One Receive may bring half a frame or several; an unfinished one waits here for its
        // rest.
        received += mSocket->Receive();
        while (const std::optional<Frame> frame = TakeFrame(received))
            if (!AcceptReply(frame->message) && !Deliver(*frame))
                return;
    }
}

/// A frame that the listener refuses ends the connection, and the user is told what was refused.
bool DConnection::Deliver(const Frame& frame)
{
    try {
        mListener.received(frame);
        return true;
    } catch (...) {
        const DException refusal = DException::FromCurrent();
        Fail(refusal.Code(), refusal.Message());
        return false;
    }
}

bool DConnection::AcceptReply(const DMessagePtr& message)
{
    if (message->What() != kMsgRemoteCall)
        return false;
    const std::lock_guard guard(mMutex);
    // A reply that comes after its caller has given up is dropped.
    if (const auto reply = mReplies.find(message->Int64Or(kKeyCallId, 0)); reply != mReplies.end()) {
        message->RemoveItem(kKeyCallId);
        reply->second = message;
        mChanged.notify_all();
    }
    // True also for a reply that nobody waits for, which keeps it from the listener.
    return true;
}

} // namespace marrowfen
