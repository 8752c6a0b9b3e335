#pragma once

#include "foundation/DMessage.h"
#include "foundation/DNodeRef.h"

#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DAudioDeviceOwner;
class DInputPreset;
class DJobPoster;
class DJobs;
class DJuceAudioSetupWindow;
class DPivaneWalkThrough;
class DSongSession;
class DStringNode;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// What the application does with the notices that the window, the engine, the riffs and the devices send it, as its
/// table of messages names them. Most start the application's own work, as jobs or as the calls below. Main thread.
class DMessageHandlers {
public:
    /// What the handlers ask of the application.
    struct Calls {
        std::function<void(const std::string& path)> installDrumSession;
        /// Takes everything down and ends the event loop.
        std::function<void(bool diskIsFull)> teardown;
    };

    /// The windows are borrowed as the application holds them, since they come and go.
    struct Windows {
        const std::unique_ptr<DPivaneWalkThrough>& tour;
        std::unique_ptr<DJuceAudioSetupWindow>& audioSetup;
    };

    DMessageHandlers(DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph, const DRunState& run,
                     DSongState& song, DSongSession& session, DInputPreset& inputPreset,
                     const DStringNode& inputMonitor, DAudioDeviceOwner& audio, Windows windows, Calls calls);

    void OnCommandLineFile(const DMessagePtr& message);
    void OnWindowMoved(const DMessagePtr& message);
    void OnStatusRequest(const DMessagePtr& message);
    void OnBusyRequest(const DMessagePtr& message);
    void OnStoreRequest(const DMessagePtr& message);
    void OnLoopFileMissing(const DMessagePtr& message);
    /// Every stop brings the work folder up to date, which is what a recovery finds after a crash.
    void OnTransportsStopped(const DMessagePtr& message);
    void OnPassKept(const DMessagePtr& message);
    void OnAudioSetupClosed(const DMessagePtr& message);
    void OnReWireTransportRequest(const DMessagePtr& message);
    void OnReWireStillOpen(const DMessagePtr& message);
    void OnNotReadyToRecord(const DMessagePtr& message);
    void OnCurrentRiffChanged(const DMessagePtr& message);
    void OnRiffToDelete(const DMessagePtr& message);

private:
    void DeleteFolderOnceClosed(const DNodeRef& riff, const std::string& folder);

    DAppSteps& mSteps;
    DJobs& mJobs;
    DJobPoster& mPoster;
    DAudioGraph& mGraph;
    const DRunState& mRun;
    DSongState& mSong;
    DSongSession& mSession;
    DInputPreset& mInputPreset;
    const DStringNode& mInputMonitor;
    DAudioDeviceOwner& mAudio;
    const Windows mWindows;
    const Calls mCalls;
};

} // namespace marrowfen
