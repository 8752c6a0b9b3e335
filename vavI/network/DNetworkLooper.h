#pragma once

#include "foundation/DLooper.h"
#include "network/NetworkMessages.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace marrowfen {

struct Frame;
class DFileReceiver;

/// A loop with a connection to a server: messages, remote calls and files, in both directions.
///
/// Observers and the target hear kMsgConnected and kMsgConnectionLost. Any thread may use a connection, but one at a
/// time connects and disconnects. Run the loop before connecting, since the hooks are called on it; a subclass calls
/// Disconnect and StopAndJoin in its own destructor.
class DNetworkLooper : public DLooper {
public:
    static constexpr int64_t kCallLimit = 40'000'000;

    DNetworkLooper(std::string_view name, DNode* target);
    ~DNetworkLooper() override;

    /// Waits for the connection, for a few seconds at most. The result is 0 or an errno value, and is all that tells
    /// of a failure. An empty host fails at once.
    int Connect(const std::string& host, int port);
    /// Connects on a thread of its own; a failure comes as kMsgConnectionLost.
    void StartConnect(const std::string& host, int port);
    /// Tells nobody. With `finishCurrentFile`, queued messages and a whole file that is under way are sent first.
    virtual void Disconnect(bool finishCurrentFile);
    /// Takes no lock.
    bool IsConnected() const { return mConnected; }

    /// How long later connections wait for a reply, or for a server that takes nothing.
    void SetCallLimit(int64_t microseconds) { mCallLimit = microseconds; }

    /// Queues the message's numbers and strings. Without a connection they are dropped.
    void SendToServer(const DMessage& message);
    /// Waits for the reply. When none comes the result stands in for it: see IsAnswer.
    DMessagePtr CallRemote(const std::string& procedure, const DMessagePtr& request);
    /// False for the "disconnected" reply of a call that timed out or lost its connection.
    static bool IsAnswer(const DMessagePtr& reply);

    /// True when the server finds the account authorized and premium.
    bool Login(const std::string& userName, const std::string& password, const std::string& clientName);
    std::string UserName() const;
    /// What the server answered to the last login; never null.
    DMessagePtr LoginReply() const;

    /// The folder that file names on the wire are relative to. Without one, no file is accepted.
    void SetRootPath(const std::string& folder);
    std::string RootPath() const;

    /// Queues a file under the root folder for upload, announced with the header's items.
    void PostFile(const std::string& path, const DMessagePtr& header);
    /// The same for a file that is still being written; it is sent as it grows, until FinishFile.
    void PostGrowingFile(const std::string& path, const DMessagePtr& header);
    /// The rest of a complete file is sent; any other is abandoned. The file may still be waiting for its turn.
    void FinishFile(const std::string& path, bool complete);
    bool IsSendingFiles() const;
    /// Whether the server has confirmed every file posted on this connection. False after Disconnect.
    bool HasDeliveredAllFiles() const;
    /// Empty when no file is being sent.
    std::string CurrentFilePath() const;

    /// The kMsgConnectionLost message that blames a node.
    static DMessagePtr MakeLossMessage(const DNode& client, int error, const std::string& refusal = {});

protected:
    /// A message from the server that is neither a reply nor part of a file. It comes from outside, so it never
    /// reaches Handle by itself.
    virtual void MessageReceived(const DMessagePtr& /*message*/) {}
    virtual void FileReceived(const std::string& /*path*/, const DMessagePtr& /*header*/) {}
    virtual void FileUploaded(const std::string& /*path*/) {}
    /// After the observers have been told.
    virtual void ConnectionLost(int /*error*/) {}

    /// Whether the server has sent nothing for as long as a call would wait.
    bool IsServerSilent() const { return Microseconds() - mLastHeard > mCallLimit; }
    /// Ends the connection as though it had been lost.
    void GiveUpConnection(int error);

private:
    struct Session;

    std::shared_ptr<Session> CurrentSession() const;
    void CloseSession(bool finishCurrentFile);
    int OpenSession(const std::string& host, int port);
    void QueueUpload(const std::string& path, const DMessagePtr& header, bool growing);
    void Receive(const Frame& frame, std::unique_ptr<DFileReceiver>& download);
    void ReportLoss(int error, const std::string& refusal = {});
    void Announce(const DMessagePtr& message);

    const DNodeRef mTarget;
    std::atomic<bool> mConnected = false;
    std::atomic<int64_t> mCallLimit = kCallLimit;
    std::atomic<int64_t> mLastHeard = 0;
    std::unique_ptr<DThread> mConnector;

    mutable std::mutex mMutex;
    std::shared_ptr<Session> mSession;
    std::string mRootPath;
    std::string mUserName;
    std::string mSessionId;
    DMessagePtr mLoginReply = MakeMessage(kMsgRemoteCall);
};

} // namespace marrowfen
