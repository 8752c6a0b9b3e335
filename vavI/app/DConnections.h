#pragma once

#include "foundation/DMessage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DApplication;
class DCollaborationTrackerClient;
class DJobPoster;
class DJobs;
class DNetworkLooper;
class DNode;
class DPivaneWindow;
class DRiffBay;
class DSongSession;
class DStringNode;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// The application's connections as they come and go: the ping at launch, which decides whether the launch notice is
/// worth fetching; the Jamlace session's connections and what their loss leaves; musicians who join; and the
/// synchronisation of a shared song, from joining it to its completion.
///
/// What a lost session or a shared song sets off is the application's own work: its jobs, and the calls below. Main
/// thread, unless noted.
class DConnections {
public:
    /// What the connections ask of the application.
    struct Calls {
        /// Ends the launch once its last connection has answered or failed.
        std::function<void()> endLaunch;
        /// Whether the caller may go on and discard the song.
        std::function<bool(bool tearingDown)> askToSaveIfDirty;
        std::function<void()> clearModified;
        std::function<void()> updateWindowTitle;
        std::function<void()> startAudio;
        std::function<void(const DMessagePtr& settings, const std::string& riffPath)> validateRiffSettings;
        std::function<std::shared_ptr<DRiffBay>(const std::string& name, const std::string& folder, bool songLayers)>
            makeRiff;
        std::function<void(const DMessagePtr& message)> newRiff;
        std::function<void()> createSongLayersRiff;
    };

    /// The ping is the application's child, and tells it. The window and the tracker are borrowed as the application
    /// holds them, since they come and go.
    DConnections(DApplication& app, DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph,
                 const DRunState& run, DSongState& song, DSongSession& session, DStringNode& songName,
                 const std::unique_ptr<DPivaneWindow>& window, DCollaborationTrackerClient* const& tracker,
                 Calls calls);
    ~DConnections();

    /// Logging in or out starts afresh: a session lost from now on is handled again.
    void ForgetLostSession() { mLostSessionGivenUp = false; }

    void OnStartPing(const DMessagePtr& message);
    void ClosePing();
    void OnConnected(const DMessagePtr& message);
    void OnConnectionLost(const DMessagePtr& message);
    void OnMusicianJoined(const DMessagePtr& message);
    void OnOpenSongLink(const DMessagePtr& message);
    /// A step of the riff bridge's synchronisation, as its notice tells it.
    void SyncStepAnnounced(const std::string& step, const DMessagePtr& notice);

    /// One attempt: asks the tracker where the song is, logs in there and starts the synchronisation. A job.
    bool JoinSharedSong(const std::string& songName);
    /// Makes a riff that the server sends. Any thread.
    std::shared_ptr<DRiffBay> MakeSharedRiff(const std::string& name, const DMessagePtr& values);

private:
    /// A collaboration step that fails blames the application itself.
    bool IsSessionsConnection(const DNode* client) const;
    /// `refusal` is what the client refused of what the server sent, when that ended the session.
    void OnSessionLost(int32_t error, const std::string& refusal);
    void LeaveLostSession(bool hadSharedSong, const std::string& refusal);
    void FinishSynchronising();
    /// A song that is new on its server comes without riffs. A job.
    void CompleteSharedSong();

    DApplication& mApp;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DJobPoster& mPoster;
    DAudioGraph& mGraph;
    const DRunState& mRun;
    DSongState& mSong;
    DSongSession& mSession;
    DStringNode& mSongName;
    const std::unique_ptr<DPivaneWindow>& mWindow;
    DCollaborationTrackerClient* const& mTracker;
    const Calls mCalls;

    std::unique_ptr<DNetworkLooper> mPing;
    /// A lost Jamlace session has been given up, and its loss is not handled again.
    std::atomic<bool> mLostSessionGivenUp = false;
};

} // namespace marrowfen
