#include "network/DNetworkLooper.h"

#include "foundation/DebugLog.h"
#include "foundation/files/PathNames.h"
#include "network/transport/DConnection.h"
#include "network/transport/DFileReceiver.h"
#include "network/transport/DFileSender.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace marrowfen {

/// Everything that lasts as long as one socket.
struct DNetworkLooper::Session {
    Session(DNetworkLooper& owner, std::unique_ptr<DSocket> socket)
        : connection(std::move(socket), owner.mCallLimit,
                     {.received = [this, &owner](const Frame& frame) { owner.Receive(frame, download); },
                      .lost = [&owner](int error, const std::string& refusal) { owner.ReportLoss(error, refusal); }}),
          uploads(connection,
                  [&owner](const std::string& path) { owner.Post([&owner, path] { owner.FileUploaded(path); }); })
    {
    }
    ~Session() { connection.Close(); }

    std::unique_ptr<DFileReceiver> download; // Belongs to the receiving thread.
    DConnection connection;
    DFileSender uploads;
};

DNetworkLooper::DNetworkLooper(std::string_view name, DNode* target) : DLooper(name, "DNetworkLooper"), mTarget(target)
{
}

DNetworkLooper::~DNetworkLooper()
{
    DNetworkLooper::Disconnect(false);
    StopAndJoin();
}

int DNetworkLooper::Connect(const std::string& host, int port)
{
    DNetworkLooper::Disconnect(false);
    return OpenSession(host, port);
}

void DNetworkLooper::StartConnect(const std::string& host, int port)
{
    DNetworkLooper::Disconnect(false);
    const std::lock_guard guard(mMutex);
    mConnector = std::make_unique<DThread>("connect thread", [this, host, port] {
        const int error = OpenSession(host, port);
        if (error != 0 && !DThread::StopRequested())
            ReportLoss(error);
    });
}

void DNetworkLooper::Disconnect(bool finishCurrentFile)
{
    std::unique_lock lock(mMutex);
    std::unique_ptr<DThread> connector = std::move(mConnector);
    lock.unlock();
    connector.reset();
    CloseSession(finishCurrentFile);
}

int DNetworkLooper::OpenSession(const std::string& host, int port)
{
    const int64_t start = Microseconds();
    try {
        std::unique_ptr<DSocket> socket = DSocket::Connect(host, port);
        const std::lock_guard guard(mMutex);
        mConnected = true;
        mLastHeard = Microseconds();
        mSessionId.clear();
        mSession = std::make_shared<Session>(*this, std::move(socket));
    } catch (const DException& error) {
        DebugLog("NETWORK: %s cannot connect: %s\n", Name(), error.Message());
        return error.Code();
    }
    Announce(MakeMessage(kMsgConnected, {{kKeyConnectTime, std::max<int64_t>(Microseconds() - start, 1)},
                                         {kKeyConnectionPath, Path()},
                                         {kKeyConnection, this}}));
    return 0;
}

void DNetworkLooper::CloseSession(bool finishCurrentFile)
{
    std::unique_lock lock(mMutex);
    const std::shared_ptr<Session> session = std::move(mSession);
    mConnected = false;
    lock.unlock();
    if (!session)
        return;
    if (finishCurrentFile) {
        session->uploads.FinishCurrentOnly();
        session->connection.Drain();
    }
    session->connection.Close();
}

std::shared_ptr<DNetworkLooper::Session> DNetworkLooper::CurrentSession() const
{
    const std::lock_guard guard(mMutex);
    return mSession;
}

void DNetworkLooper::GiveUpConnection(int error)
{
    if (const auto session = CurrentSession())
        session->connection.Fail(error);
}

void DNetworkLooper::SendToServer(const DMessage& message)
{
    if (const auto session = CurrentSession())
        session->connection.Send(message);
}

DMessagePtr DNetworkLooper::CallRemote(const std::string& procedure, const DMessagePtr& request)
{
    DMessage call(kMsgRemoteCall);
    call.MergeFrom(request);
    call.SetString(kKeyProcedure, procedure);
    if (const std::lock_guard guard(mMutex); !mSessionId.empty())
        call.SetString(kKeySessionId, mSessionId);

    const auto session = CurrentSession();
    const DMessagePtr reply = session ? session->connection.Call(call) : nullptr;
    return reply ? reply : MakeMessage(kMsgRemoteCall, {{kKeyCallStatus, kStatusDisconnected}});
}

bool DNetworkLooper::IsAnswer(const DMessagePtr& reply)
{
    return reply && reply->StringOr(kKeyCallStatus) != kStatusDisconnected;
}

bool DNetworkLooper::Login(const std::string& userName, const std::string& password, const std::string& clientName)
{
    const DMessagePtr reply = CallRemote(
        "login", MakeMessage(kMsgRemoteCall, {{"username", userName}, {"password", password}, {"client", clientName}}));
    const bool accepted = reply->Int64Or("authorized", 0) != 0 && reply->Int64Or("premium", 0) != 0;

    const std::lock_guard guard(mMutex);
    mUserName = userName;
    mLoginReply = reply;
    mSessionId = accepted ? reply->StringOr(kKeySessionId, "None") : std::string();
    return accepted;
}

std::string DNetworkLooper::UserName() const
{
    const std::lock_guard guard(mMutex);
    return mUserName;
}

DMessagePtr DNetworkLooper::LoginReply() const
{
    const std::lock_guard guard(mMutex);
    return mLoginReply;
}

void DNetworkLooper::SetRootPath(const std::string& folder)
{
    const std::lock_guard guard(mMutex);
    mRootPath = folder.empty() ? folder : WithTrailingSlash(folder);
}

std::string DNetworkLooper::RootPath() const
{
    const std::lock_guard guard(mMutex);
    return mRootPath;
}

void DNetworkLooper::PostFile(const std::string& path, const DMessagePtr& header)
{
    QueueUpload(path, header, false);
}

void DNetworkLooper::PostGrowingFile(const std::string& path, const DMessagePtr& header)
{
    QueueUpload(path, header, true);
}

void DNetworkLooper::QueueUpload(const std::string& path, const DMessagePtr& header, bool growing)
{
    const std::string root = RootPath();
    if (root.empty() || !path.starts_with(root))
        throw DException(EPERM, "This file lies outside the shared folder: " + path);

    const DMessagePtr announcement = MakeMessage(kMsgFileBegin);
    announcement->MergeFrom(header);
    announcement->SetString(kKeyFileName, path.substr(root.size()));
    if (const auto session = CurrentSession())
        session->uploads.Post({path, announcement, growing ? DFileSender::State::Growing : DFileSender::State::Whole});
}

void DNetworkLooper::FinishFile(const std::string& path, bool complete)
{
    if (const auto session = CurrentSession())
        session->uploads.Finish(path, complete);
}

bool DNetworkLooper::IsSendingFiles() const
{
    const auto session = CurrentSession();
    return session && session->uploads.IsSending();
}

bool DNetworkLooper::HasDeliveredAllFiles() const
{
    const auto session = CurrentSession();
    return session && session->uploads.HasDeliveredAll();
}

std::string DNetworkLooper::CurrentFilePath() const
{
    const auto session = CurrentSession();
    return session ? session->uploads.CurrentPath() : std::string();
}

void DNetworkLooper::Receive(const Frame& frame, std::unique_ptr<DFileReceiver>& download)
{
    mLastHeard = Microseconds();
    const int32_t what = frame.message->What();
    if (what == kMsgFileBegin) {
        download = std::make_unique<DFileReceiver>(RootPath(), frame.message);
    } else if (what != kMsgFileData && what != kMsgFileEnd) {
        Post([this, message = frame.message] { MessageReceived(message); });
    } else if (!download) {
        throw DException(EPROTO, "The server sent data of a file that it never announced.");
    } else if (what == kMsgFileData) {
        download->Append(frame.data);
    } else if (const auto file = std::move(download); frame.message->Int64Or(kKeyFileComplete, 0) != 0) {
        file->Commit();
        Post([this, path = file->Path(), header = file->Header()] { FileReceived(path, header); });
    }
}

DMessagePtr DNetworkLooper::MakeLossMessage(const DNode& client, int error, const std::string& refusal)
{
    DMessagePtr loss = MakeMessage(kMsgConnectionLost, {{kKeyNetworkTag, 0},
                                                        {kKeyNetworkClient, &client},
                                                        {kKeyNetworkPath, client.Path()},
                                                        {kKeyNetworkError, error}});
    if (!refusal.empty())
        loss->SetString(kKeyNetworkRefusal, refusal);
    return loss;
}

void DNetworkLooper::ReportLoss(int error, const std::string& refusal)
{
    mConnected = false;
    DebugLog("NETWORK: %s has no connection, error %d %s\n", Name(), error, refusal);
    Announce(MakeLossMessage(*this, error, refusal));
    Post([this, error] { ConnectionLost(error); });
}

void DNetworkLooper::Announce(const DMessagePtr& message)
{
    NotifyObservers(message);
    const std::vector<DNode*> observers = Observers();
    if (std::find(observers.begin(), observers.end(), mTarget.Address()) == observers.end())
        SendMessage(mTarget.Get(), message);
}

} // namespace marrowfen
