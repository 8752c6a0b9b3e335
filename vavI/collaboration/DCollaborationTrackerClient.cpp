/*
 * Signs the user in with the tracker, relays its song invitations to the application and asks it
 * where a song is held. Commands reach HandleCommand on the client's loop, which drives a child
 * connection with a loop of its own; both report to the application by messages. The string nodes
 * carry the state that others observe, while the password sits beside them under its own lock.
 * Login fills in the account before it sets mAuthenticated, and Logout closes the connection
 * before it resets it.
 */
#include "collaboration/DCollaborationTrackerClient.h"

#include "collaboration/DJamlaceCollaboration.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "network/DNetworkLooper.h"
#include "network/ServiceAddresses.h"

namespace marrowfen {

namespace {

std::atomic<DCollaborationTrackerClient*> gInstance = nullptr;

/// Of all that a tracker may send, only its invitation to a song is passed on. The song's name becomes the name of a
/// folder.
class DTrackerConnection final : public DNetworkLooper {
public:
    DTrackerConnection() : DNetworkLooper("tracker", nullptr) {}
    // The loop must end here, while the overrides below still exist; once this destructor has
    // finished, a call to them would no longer reach this class.
    ~DTrackerConnection() override
    {
        Disconnect(false);
        StopAndJoin();
    }

private:
    void MessageReceived(const DMessagePtr& message) override
    {
        const std::optional<std::string> song = message->FindString(kKeySongLink);
        if (message->What() == kMsgOpenSongLink && song)
            SendMessageTo(kPathApp, MakeMessage(kMsgOpenSongLink, {{kKeySongLink, FirstBytes(*song, kLongestName)}}));
    }

    void ConnectionLost(int error) override
    {
        // A connection lost during a login is not reported here, since Login puts its failure into
        // mLoginStatus itself.
        if (FindAncestor<DCollaborationTrackerClient>()->IsAuthenticated())
            SendMessageTo(kPathApp, MakeLossMessage(*this, error));
    }
};

} // namespace

DCollaborationTrackerClient* DCollaborationTrackerClient::Instance()
{
    if (!gInstance) {
        gInstance = new DCollaborationTrackerClient;
        DJamlaceCollaboration::SetTracker(gInstance);
    }
    return gInstance;
}

DCollaborationTrackerClient* DCollaborationTrackerClient::Existing()
{
    return gInstance;
}

void DCollaborationTrackerClient::DestroyInstance()
{
    DJamlaceCollaboration::SetTracker(nullptr);
    delete gInstance.exchange(nullptr);
}

DCollaborationTrackerClient::DCollaborationTrackerClient()
    : DLooper("collaborations", "DCollaborationTrackerClient"),
      mUserName(kKeyUserName, DCollaboration::LocalAccountName()),
      mConnection(MakeChild<DTrackerConnection>())
{
    AddChild(mUserName);
    AddChild(mAuthenticated);
    AddChild(mLoginStatus);
}

DCollaborationTrackerClient::~DCollaborationTrackerClient()
{
    // Closing the connection first frees a login that waits for its reply.
    mConnection->Disconnect(false);
    StopAndJoin();
    // A login on this loop may have connected again after the first Disconnect, so the connection
    // is closed once more when the loop has ended.
    mConnection->Disconnect(false);
    mConnection->StopAndJoin();
}

void DCollaborationTrackerClient::Run()
{
    mConnection->Run();
    DLooper::Run();
}

Credentials DCollaborationTrackerClient::Account() const
{
    const DScopedLock guard(mAccountLock);
    return {UserName(), mPassword};
}

void DCollaborationTrackerClient::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    if (command == kCmdLogin)
        Login({message->StringOr(kKeyUserName), message->StringOr(kKeyPassword)});
    else if (command == kCmdLogout)
        LeaveSession();
    else if (command == kCmdShowMemberProfile)
        ShowProfile(message->StringOr(kKeyCreator));
}

void DCollaborationTrackerClient::Login(const Credentials& account)
{
    if (IsAuthenticated())
        return;
    const std::string userName = account.userName.empty() ? DCollaboration::LocalAccountName() : account.userName;
    const Endpoint tracker = TrackerEndpoint();

    mLoginStatus.SetValue("Signing in...");
    const bool connected = mConnection->Connect(tracker.host, tracker.port) == 0;
    if (!connected || !mConnection->Login(userName, account.password, kProductName)) {
        // A server that answers no gives true here and blames the name or the password; a failed
        // Connect, or a login without an answer, gives false and counts as unreachable.
        const bool refused = connected && DNetworkLooper::IsAnswer(mConnection->LoginReply());
        mConnection->Disconnect(false);
        mLoginStatus.SetValue(refused ? "The name or the password was not accepted." : "The server cannot be reached.");
        return;
    }

    {
        const DScopedLock guard(mAccountLock);
        mPassword = account.password;
    }
    mQuitting = false;
    mUserName.SetValue(userName);
    mLoginStatus.Clear();
    // Set after the password and the name, so that whoever reacts to kTrue finds both in place.
    mAuthenticated.SetValue(kTrue);
    SendMessageTo(kPathApp, MakeCommand(kCmdLogin));
}

void DCollaborationTrackerClient::LeaveSession()
{
    if (!IsAuthenticated())
        return;
    mQuitting = true;
    // The application hears of the logout twice: with kKeyDelayed while the session still stands,
    // and without it once Logout has closed the connection and wiped the password.
    SendMessageTo(kPathApp, MakeCommand(kCmdLogout, {{kKeyDelayed, 1}}));
    Logout();
    SendMessageTo(kPathApp, MakeCommand(kCmdLogout));
}

void DCollaborationTrackerClient::Logout()
{
    mConnection->Disconnect(false);
    {
        const DScopedLock guard(mAccountLock);
        mPassword.clear();
    }
    if (IsAuthenticated())
        mAuthenticated.SetValue(kFalse);
    mQuitting = false;
}

DMessagePtr DCollaborationTrackerClient::OpenSong(const DMessagePtr& request)
{
    // Both are asked because a lost connection leaves mAuthenticated at kTrue until Logout. A
    // caller recognises the refusal by getting its own request back.
    if (!mConnection->IsConnected() || !IsAuthenticated())
        return request;
    const DMessagePtr place = mConnection->CallRemote("opensong", request);
    // No host's name is longer.
    if (const auto server = place->FindString(kKeyServer))
        place->SetString(kKeyServer, FirstBytes(*server, kLongestName));
    return place;
}

void DCollaborationTrackerClient::ShowProfile(const std::string& userName)
{
    const std::string address = UserProfileUrl(userName);
    // The job holds copies of the function and the address, so it needs nothing of this client
    // when it runs.
    if (mBrowser && !userName.empty() && !address.empty())
        FindRoot()->Post([browser = mBrowser, address] { browser(address); });
}

} // namespace marrowfen
