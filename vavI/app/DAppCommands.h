#pragma once

#include "foundation/DMessage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DApplication;
class DAudioDeviceOwner;
class DCollaborationTrackerClient;
class DConnections;
class DJobPoster;
class DJobs;
class DJuceAudioSetupWindow;
class DPivaneWalkThrough;
class DPivaneWindow;
class DRendering;
class DSongbeam;
class DStringNode;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// The help that was installed with the program, or else the guide on the web.
std::string HelpAddress(const std::string& topic);

/// The user's commands, which the application's table names. Each decides whether it may run now, asks what must be
/// asked, and leaves the work to the application's operations, most of them as jobs, the rest as the calls below.
/// Main thread.
class DAppCommands {
public:
    /// What the commands ask of the application.
    struct Calls {
        /// Whether the user may make riffs.
        std::function<bool()> checkCreatorAccount;
        /// The brick that a dragged riff left in the song stops showing that it loads.
        std::function<void(const DMessagePtr& message)> clearBrickLoading;
        /// Logs out a user who is in no session.
        std::function<void()> leaveTrackerIfIdle;
        /// Whether the caller may go on and discard the song.
        std::function<bool(bool tearingDown)> askToSaveIfDirty;
        std::function<void()> clearModified;
        std::function<void(const std::string& path)> installDrumSession;
        std::function<void(const std::string& topic)> openHelp;
        /// Asks to monitor through the program for the amp just chosen, which then plays.
        std::function<void()> monitorForChosenAmp;
    };

    /// The windows and the tracker are borrowed as the application holds them, since they come and go; the tour and
    /// the audio set-up are made and ended here.
    struct Windows {
        const std::unique_ptr<DPivaneWindow>& main;
        std::unique_ptr<DPivaneWalkThrough>& tour;
        std::unique_ptr<DJuceAudioSetupWindow>& audioSetup;
    };

    /// What the audio set-up and the preferences change: whether new layers are recorded as floats, and whether a
    /// shared song's drum sessions come from the server.
    struct Switches {
        std::atomic<bool>& useFloat;
        std::atomic<bool>& drumStreaming;
    };

    /// The tour is the application's child, and the audio set-up tells it.
    DAppCommands(DApplication& app, DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph,
                 DAudioDeviceOwner& audio, DRunState& run, DSongState& song, DConnections& connections,
                 DSongbeam& songbeam, const DRendering& rendering, const DStringNode& inputMonitor,
                 DCollaborationTrackerClient* const& tracker, Windows windows, Switches switches, Calls calls);

    /// While the program quits, a song opens or a shared song synchronises, commands are dropped.
    bool RefusesCommand(const DMessagePtr& message);

    // The riffs and layers.
    void OnNewRiff(const DMessagePtr& message);
    void OnOpenRiff(const DMessagePtr& message);
    void OnSaveRiff(const DMessagePtr& message);
    void OnCopyRiff(const DMessagePtr& message);
    void OnDeleteRiff(const DMessagePtr& message);
    void OnDeleteAllLayers(const DMessagePtr& message);
    void OnDuplicateLayer(const DMessagePtr& message);
    void OnLayerLimit(const DMessagePtr& message);

    // The song.
    void OnNewSong(const DMessagePtr& message);
    void OnOpenSong(const DMessagePtr& message);
    void OnSongFailed(const DMessagePtr& message);
    void OnSaveSong(const DMessagePtr& message);
    void OnSaveSongAs(const DMessagePtr& message);
    void OnMixSong(const DMessagePtr& message);
    void OnSongbeam(const DMessagePtr& message);
    void OnLogin(const DMessagePtr& message);
    void OnLogout(const DMessagePtr& message);

    // The set-up, the amp, the tour and the help.
    void OnAudioSetup(const DMessagePtr& message);
    void OnSelectTempPath(const DMessagePtr& message);
    void OnSetUseFloat(const DMessagePtr& message);
    void OnSetDrumStreaming(const DMessagePtr& message);
    void OnAmp(const DMessagePtr& message);
    void OnStartTour(const DMessagePtr& message);
    void OnEndTour(const DMessagePtr& message);
    void OnHelp(const DMessagePtr& message);

private:
    /// True when the command has been put off, and will come again.
    bool DeferWhileDrumsLoad(const DMessagePtr& message);
    /// Passes a command on to the guided tour, if one runs.
    void TellTour(const DMessagePtr& message);
    void ShowLayersPage();
    void ChooseStartupSong(const std::string& path);
    void StartOpen(const DMessagePtr& message);
    void StartLoad(const DMessagePtr& message);
    bool MaySaveSong();

    DApplication& mApp;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DJobPoster& mPoster;
    DAudioGraph& mGraph;
    DAudioDeviceOwner& mAudio;
    DRunState& mRun;
    DSongState& mSong;
    DConnections& mConnections;
    DSongbeam& mSongbeam;
    const DRendering& mRendering;
    const DStringNode& mInputMonitor;
    DCollaborationTrackerClient* const& mTracker;
    const std::unique_ptr<DPivaneWindow>& mWindow;
    std::unique_ptr<DPivaneWalkThrough>& mTour;
    std::unique_ptr<DJuceAudioSetupWindow>& mAudioSetupWindow;
    const Switches mSwitches;
    const Calls mCalls;
};

} // namespace marrowfen
