/*
 * Plays a server that speaks the framed message protocol. Each connection has a thread in Serve,
 * which cuts the received bytes into frames, lets Accept record each one and run its procedure,
 * and sends the reply under the call's id. mMutex guards the records and procedures; mSending
 * guards mLastClient and keeps frames from the test and from the serving threads from mixing. The
 * listener is the last member, so its threads start after the members they use and end before
 * them.
 */
#include "support/network/StandInServer.h"

#include "foundation/DException.h"
#include "foundation/files/FileHelpers.h"
#include "network/ServiceSettings.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen::test {

void WriteServiceSettings(std::initializer_list<DMessageEntry> settings)
{
    WriteMessageFile(ServiceSettingsPath(), MakeMessage(kMsgData, settings));
}

void StandInServer::OnCall(const std::string& name, Procedure procedure)
{
    const std::lock_guard guard(mMutex);
    mProcedures[name] = std::move(procedure);
}

void StandInServer::AcceptPassword(const std::string& password)
{
    // A wrong password gets a reply with the same items; only "authorized" differs.
    OnCall("login", [password](const DMessagePtr& request) {
        return MakeMessage(
            kMsgData,
            {{"authorized", request->StringOr("password") == password}, {"premium", 1}, {kKeySessionId, "session-1"}});
    });
}

void StandInServer::Send(const DMessagePtr& message)
{
    SendRaw(EncodeFrame(*message));
}

void StandInServer::SendFile(const std::string& name, const std::string& bytes, const DMessagePtr& header)
{
    constexpr size_t kPieceSize = 50'000;
    const DMessagePtr begin = MakeMessage(kMsgFileBegin, {{kKeyFileName, name}});
    begin->MergeFrom(header);
    std::string frames = EncodeFrame(*begin);
    // 120'000 bytes go out as pieces of 50'000, 50'000 and 20'000; an empty file has no data
    // frame, just begin and end. All frames are joined first and sent in one go, so no other
    // message can land between them.
    for (size_t start = 0; start < bytes.size(); start += kPieceSize)
        frames += EncodeFrame(DMessage(kMsgFileData), bytes.substr(start, kPieceSize));
    SendRaw(frames + EncodeFrame(*MakeMessage(kMsgFileEnd, {{kKeyFileComplete, 1}})));
}

void StandInServer::SendRaw(const std::string& bytes)
{
    const auto hasClient = [this] {
        const std::lock_guard guard(mSending);
        return mLastClient != nullptr;
    };
    if (!WaitUntil(hasClient))
        throw DException("Nobody has connected to the stand-in server.");
    // The lock was free since the check, but mLastClient never goes back to null. It may by now
    // point to a newer client.
    const std::lock_guard guard(mSending);
    mLastClient->Send(bytes);
}

std::vector<DMessagePtr> StandInServer::Messages(int32_t what) const
{
    const std::lock_guard guard(mMutex);
    std::vector<DMessagePtr> messages = mMessages;
    std::erase_if(messages, [&](const DMessagePtr& message) { return message->What() != what; });
    return messages;
}

std::vector<DMessagePtr> StandInServer::Calls(const std::string& name) const
{
    std::vector<DMessagePtr> calls = Messages(kMsgRemoteCall);
    std::erase_if(calls, [&](const DMessagePtr& call) { return call->StringOr(kKeyProcedure) != name; });
    return calls;
}

std::vector<StandInServer::Upload> StandInServer::Uploads() const
{
    const std::lock_guard guard(mMutex);
    return mUploads;
}

void StandInServer::Serve(DSocket& client)
{
    std::unique_lock sending(mSending);
    mLastClient = &client;
    sending.unlock();

    // Bytes of an unfinished frame stay in received until the rest arrives. The loop has no exit
    // of its own: an exception ends it, and the listener catches the DException of a client that
    // has gone.
    for (std::string received; true; received += client.Receive()) {
        while (const std::optional<Frame> frame = TakeFrame(received)) {
            const DMessagePtr items = Accept(*frame);
            const std::optional<int64_t> callId = frame->message->FindInt64(kKeyCallId);
            // A message without a call id is recorded but not answered, and so is a call whose
            // procedure gives null.
            if (!items || !callId)
                continue;
            const DMessagePtr reply = MakeMessage(kMsgRemoteCall, {{kKeyCallId, *callId}});
            reply->MergeFrom(items);
            // Taken only after the procedure has run, so a procedure may itself call Send; what it
            // sends goes out before the reply.
            const std::lock_guard guard(mSending);
            client.Send(EncodeFrame(*reply));
        }
    }
}

DMessagePtr StandInServer::Accept(const Frame& frame)
{
    const DMessagePtr& message = frame.message;
    std::unique_lock lock(mMutex);
    mMessages.push_back(message);
    if (message->What() == kMsgFileBegin)
        mUploads.push_back({message});
    else if (message->What() == kMsgFileData)
        mUploads.back().bytes += frame.data;
    else if (message->What() == kMsgFileEnd)
        mUploads.back().complete = message->Int64Or(kKeyFileComplete, 0) != 0;

    // An unknown name yields an empty function, and with it the empty reply. This is a copy, so
    // OnCall may replace the procedure while it runs.
    const Procedure procedure = mProcedures[message->StringOr(kKeyProcedure)];
    // A procedure may call OnCall or Messages, which take this mutex and would otherwise deadlock.
    lock.unlock();
    return procedure ? procedure(message) : MakeMessage();
}

} // namespace marrowfen::test
