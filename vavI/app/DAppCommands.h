#pragma once

#include "foundation/DMessage.h"

#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DJobs;
class DPivaneApp;
class DPivaneWindow;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// The help that was installed with the program, or else the guide on the web.
std::string HelpAddress(const std::string& topic);

/// The user's commands, which the application's table names. Each decides whether it may run now, asks what must be
/// asked, and leaves the work to the application's operations, most of them as jobs.
///
/// The commands reach the application as its own operations would: the work that they start is the application's.
/// Main thread.
class DAppCommands {
public:
    DAppCommands(DPivaneApp& app, DAppSteps& steps, DJobs& jobs, DAudioGraph& graph, DRunState& run, DSongState& song,
                 const std::unique_ptr<DPivaneWindow>& window);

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

    DPivaneApp& mApp;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DAudioGraph& mGraph;
    DRunState& mRun;
    DSongState& mSong;
    const std::unique_ptr<DPivaneWindow>& mWindow;
};

} // namespace marrowfen
