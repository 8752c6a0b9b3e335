#pragma once

#include "foundation/DMessage.h"
#include "foundation/DNodeRef.h"

#include <string>

namespace marrowfen {

class DAppSteps;
class DJobs;
class DPivaneApp;
struct DAudioGraph;
struct DRunState;
struct DSongState;

/// What the application does with the notices that the window, the engine, the riffs and the devices send it, as its
/// table of messages names them. Most start the application's own work, which this reaches as its own operations
/// would. Main thread.
class DMessageHandlers {
public:
    DMessageHandlers(DPivaneApp& app, DAppSteps& steps, DJobs& jobs, DAudioGraph& graph, DRunState& run,
                     DSongState& song);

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
    void OnAudioDeviceLost(const DMessagePtr& message);
    void OnReWireTransportRequest(const DMessagePtr& message);
    void OnReWireStillOpen(const DMessagePtr& message);
    void OnNotReadyToRecord(const DMessagePtr& message);
    void OnCurrentRiffChanged(const DMessagePtr& message);
    void OnRiffToDelete(const DMessagePtr& message);

private:
    void DeleteFolderOnceClosed(const DNodeRef& riff, const std::string& folder);

    DPivaneApp& mApp;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DAudioGraph& mGraph;
    DRunState& mRun;
    DSongState& mSong;
};

} // namespace marrowfen
