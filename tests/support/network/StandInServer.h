#pragma once

#include "network/NetworkMessages.h"
#include "network/transport/WireFormat.h"
#include "support/network/LoopbackListener.h"

#include <map>

namespace marrowfen::test {

/// Writes the service settings file in this test's home folder.
void WriteServiceSettings(std::initializer_list<DMessageEntry> settings);

/// The far end of a DNetworkLooper: answers calls, keeps uploads and messages, and sends what the test tells it to.
class StandInServer {
public:
    /// Gives the reply's items, or null to leave the call unanswered. It runs on the server's thread.
    using Procedure = std::function<DMessagePtr(const DMessagePtr& request)>;

    struct Upload {
        DMessagePtr header;
        std::string bytes;
        bool complete = false;
    };

    int Port() const { return mListener.Port(); }
    size_t ConnectionCount() const { return mListener.AcceptedCount(); }

    /// A procedure that is not set gets an empty reply.
    void OnCall(const std::string& name, Procedure procedure);
    /// Sets "login" to accept every user who has this password.
    void AcceptPassword(const std::string& password);

    /// These go to the client that connected last, once there is one.
    void Send(const DMessagePtr& message);
    void SendFile(const std::string& name, const std::string& bytes, const DMessagePtr& header = nullptr);
    void SendRaw(const std::string& bytes);

    void DropClients() { mListener.DropClients(); }

    /// What has arrived, in order; calls too.
    std::vector<DMessagePtr> Messages(int32_t what) const;
    std::vector<DMessagePtr> Calls(const std::string& name) const;
    std::vector<Upload> Uploads() const;

private:
    void Serve(DSocket& client);
    DMessagePtr Accept(const Frame& frame);

    mutable std::mutex mMutex;
    std::mutex mSending;
    DSocket* mLastClient = nullptr;
    std::map<std::string, Procedure> mProcedures;
    std::vector<DMessagePtr> mMessages;
    std::vector<Upload> mUploads;
    LoopbackListener mListener{[this](DSocket& client) { Serve(client); }};
};

} // namespace marrowfen::test
