#pragma once

#include "collaboration/CollaborationMessages.h"
#include "foundation/DLooper.h"
#include "foundation/DStringNode.h"
#include "network/ServiceSettings.h"

#include <functional>

namespace marrowfen {

class DNetworkLooper;

/// The user's login with Jamlace. The tracker knows which session server holds each shared song, and invites the user
/// to open one. Commands are carried out on the client's own loop; the operations may be called on any thread.
class DCollaborationTrackerClient final : public DLooper {
public:
    static constexpr char kTrue[] = "true";
    static constexpr char kFalse[] = "false";

    /// The one client, made on first use. From then on it answers what riffs ask of DCollaboration.
    static DCollaborationTrackerClient* Instance();
    /// Null before Instance and after DestroyInstance.
    static DCollaborationTrackerClient* Existing();
    static void DestroyInstance();
    ~DCollaborationTrackerClient() override;

    DStringNode& UserNameNode() { return mUserName; }
    /// kTrue while the user is logged in.
    DStringNode& AuthenticatedNode() { return mAuthenticated; }
    /// What the last login came to, in words for the user; empty after one that succeeded.
    DStringNode& LoginStatusNode() { return mLoginStatus; }

    std::string UserName() const { return mUserName.Value(); }
    /// What the session servers are given too. The password lives only in memory, until the logout.
    Credentials Account() const;
    DNetworkLooper* Connection() const { return mConnection; }

    bool IsAuthenticated() const { return mAuthenticated.Equals(kTrue); }
    /// Set while the session is being left or given up, so that a lost connection is no news.
    bool IsQuitting() const { return mQuitting; }
    void SetQuitting(bool quitting) { mQuitting = quitting; }

    /// Ends the session on this side, without telling the application.
    void Logout();
    /// The tracker's answer to a request with kKeySongName; the request itself when it cannot be asked.
    DMessagePtr OpenSong(const DMessagePtr& request);

    /// How a musician's profile page is shown. Set it before the loop runs; it is called on the application's loop.
    void SetBrowser(std::function<void(const std::string& address)> browser) { mBrowser = std::move(browser); }

    void Run() override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;

private:
    DCollaborationTrackerClient();

    void Login(const Credentials& account);
    void LeaveSession();
    void ShowProfile(const std::string& userName);

    DStringNode mUserName;
    DStringNode mAuthenticated{"authenticated", kFalse};
    DStringNode mLoginStatus{"loginstatus"};
    DNetworkLooper* mConnection;
    std::function<void(const std::string&)> mBrowser;
    std::atomic<bool> mQuitting = false;

    mutable DLock mAccountLock;
    std::string mPassword;
};

} // namespace marrowfen
