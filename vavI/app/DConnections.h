#pragma once

#include "foundation/DMessage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DJobs;
class DNetworkLooper;
class DNode;
class DPivaneApp;
class DPivaneWindow;
class DRiffBay;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// The application's connections as they come and go: the ping at launch, which decides whether the launch notice is
/// worth fetching; the Jamlace session's connections and what their loss leaves; musicians who join; and the
/// synchronisation of a shared song, from joining it to its completion.
///
/// What a lost session or a shared song sets off is the application's own work, which this reaches as its own
/// operations would. Main thread, unless noted.
class DConnections {
public:
    DConnections(DPivaneApp& app, DAppSteps& steps, DJobs& jobs, DAudioGraph& graph, DRunState& run, DSongState& song,
                 const std::unique_ptr<DPivaneWindow>& window);
    ~DConnections();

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

    DPivaneApp& mApp;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DAudioGraph& mGraph;
    DRunState& mRun;
    DSongState& mSong;
    const std::unique_ptr<DPivaneWindow>& mWindow;

    std::unique_ptr<DNetworkLooper> mPing;
};

} // namespace marrowfen
