// The table of the user's commands, and those of them that concern riffs and layers.

#include "app/DPivaneApp.h"

#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"

namespace marrowfen {

namespace {

constexpr char kCmdAmp[] = "AMP";
constexpr char kPathSelectedView[] = "winvu.pivanemainview.riffrecorder.LayerView.SelectedView";

struct LockedJob {
    std::string_view command;
    DPivaneApp::Operation job;
    const char* label;
};

/// These need no preparation: the job gets the command's message.
constexpr LockedJob kPlainJobs[] = {
    {kCmdDeleteLayer, &DPivaneApp::DeleteLayer, "Delete Layer"},
    {kCmdOpenEffectPreset, &DPivaneApp::OpenEffectPreset, "Load Effect Preset"},
    {kCmdSaveEffectPreset, &DPivaneApp::SaveEffectPreset, "Save Effect Preset"},
    {kCmdOpenBackupPreset, &DPivaneApp::OpenBackupPreset, "Load Backup Preset"},
    {kCmdSaveBackupPreset, &DPivaneApp::SaveBackupPreset, "Save Backup Preset"},
};

/// Here the number of a loop slot follows the command's name.
constexpr LockedJob kSlotJobs[] = {
    {kCmdOpenRex, &DPivaneApp::OpenRexFile, "Open Rex"},
    {kCmdClearRex, &DPivaneApp::ClearRexSlot, "Clear Rex"},
};

} // namespace

void DPivaneApp::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    struct Entry {
        std::string_view command;
        void (DPivaneApp::*handler)(const DMessagePtr&);
    };
    static constexpr Entry kCommands[] = {
        {kCmdNewSong, &DPivaneApp::OnNewSong},
        {kCmdNew, &DPivaneApp::OnNewSong},
        {kCmdOpenSong, &DPivaneApp::OnOpenSong},
        {kCmdOpen, &DPivaneApp::OnOpenSong},
        {kCmdSaveSong, &DPivaneApp::OnSaveSong},
        {kCmdSave, &DPivaneApp::OnSaveSong},
        {kCmdSaveSongAs, &DPivaneApp::OnSaveSongAs},
        {kCmdSaveAs, &DPivaneApp::OnSaveSongAs},
        {kCmdMixSong, &DPivaneApp::OnMixSong},
        {kCmdSongbeam, &DPivaneApp::OnSongbeam},
        {kCmdSongFailed, &DPivaneApp::OnSongFailed},
        {kCmdLogin, &DPivaneApp::OnLogin},
        {kCmdLogout, &DPivaneApp::OnLogout},

        {kCmdNewRiff, &DPivaneApp::OnNewRiff},
        {kCmdOpenRiff, &DPivaneApp::OnOpenRiff},
        {kCmdSaveRiff, &DPivaneApp::OnSaveRiff},
        {kCmdCopyRiff, &DPivaneApp::OnCopyRiff},
        {kCmdDeleteRiff, &DPivaneApp::OnDeleteRiff},
        {kCmdDeleteAllLayers, &DPivaneApp::OnDeleteAllLayers},
        {kCmdDuplicateLayer, &DPivaneApp::OnDuplicateLayer},
        {kCmdLayerLimit, &DPivaneApp::OnLayerLimit},

        {kCmdAudioSetup, &DPivaneApp::OnAudioSetup},
        {kCmdSelectTempPath, &DPivaneApp::OnSelectTempPath},
        {kCmdSetUseFloat, &DPivaneApp::OnSetUseFloat},
        {kCmdSetShouldDrumStream, &DPivaneApp::OnSetDrumStreaming},
        {kCmdAmp, &DPivaneApp::OnAmp},
        {kCmdWalkThrough, &DPivaneApp::OnStartTour},
        {kCmdEndWalkThrough, &DPivaneApp::OnEndTour},
        {kCmdHelp, &DPivaneApp::OnHelp},
    };

    if (RefusesCommand(message))
        return;
    for (const Entry& entry : kCommands)
        if (command == entry.command)
            return (this->*entry.handler)(message);
    for (const LockedJob& entry : kPlainJobs)
        if (command == entry.command)
            return PostLockedJob(entry.job, message, entry.label);
    for (const LockedJob& entry : kSlotJobs)
        for (int slot = 0; slot < DRiffBay::kLoopSlots; ++slot)
            if (command == std::string(entry.command) + std::to_string(slot))
                return PostLockedJob(entry.job, MakeMessage(kMsgData, {{kKeyRexSlot, slot}}), entry.label);
}

bool DPivaneApp::RefusesCommand(const DMessagePtr& message)
{
    if (mRun.quitting || mSong.phase.Get() == DSongPhase::Opening) {
        DebugTrace(mRun.quitting ? "APPLICATION: COMMAND DISMISSED TEARDOWN"
                                 : "APPLICATION: COMMAND DISMISSED OPENING SONG");
        return true;
    }

    const DRiffBridge* bridge = DRiffBridge::Connected();
    if (!bridge || !(bridge->IsSynchronising() || bridge->IsApplyingServerChanges()))
        return false;
    ClearBrickLoading(message);
    SendMessage(mWindow.get(), MakeMessage(kMsgCancelDrag));
    return true;
}

// Steps that several commands take.

bool DPivaneApp::DeferWhileDrumsLoad(const DMessagePtr& message)
{
    if (!mJobs.IsDrumLoaderBusy())
        return false;
    mSteps.RetryOnNextTick(message);
    return true;
}

void DPivaneApp::TellTour(const DMessagePtr& message)
{
    SendMessage(mTour.get(), message);
}

void DPivaneApp::ShowLayersPage()
{
    if (DNode* selection = mWindow ? mWindow->FindNode(kPathSelectedView) : nullptr)
        SendMessage(selection, MakeMessage(kMsgReadState, {{selection->Path(), kLayersTab}}));
}

// Riffs.

void DPivaneApp::OnNewRiff(const DMessagePtr& message)
{
    if (!CheckCreatorAccount())
        return ClearBrickLoading(message);
    mSteps.StopTransports();
    PostLockedJob(&DPivaneApp::NewRiff, message, "New Riff");
    TellTour(message);
}

void DPivaneApp::OnOpenRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message) || !CheckCreatorAccount())
        return;
    mSteps.StopTransports();
    if (const DRiffBridge* bridge = DRiffBridge::Connected(); bridge && bridge->MusicianCount() > 1)
        return mSteps.ShowNotice("Cannot import", "You must be the only musician logged in to import.");

    LeaveTrackerIfIdle();
    ShowLayersPage();
    mSteps.SetBusy(true);
    PostJob(&DPivaneApp::OpenRiff, message);
}

void DPivaneApp::OnSaveRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.SetBusy(true);
    mSteps.StopTransports();
    PostJob(&DPivaneApp::RemoteSaveRiff, message);
}

void DPivaneApp::OnCopyRiff(const DMessagePtr& message)
{
    if (!CheckCreatorAccount()) {
        ClearBrickLoading(message);
        return ClearStatus();
    }
    mSteps.StopTransports();
    PostLockedJob(&DPivaneApp::CopyRiff, message, "Duplicate Riff");
    TellTour(message);
}

void DPivaneApp::OnDeleteRiff(const DMessagePtr& message)
{
    if (DeferWhileDrumsLoad(message))
        return;
    mSteps.StopTransports();
    PostLockedJob(&DPivaneApp::DeleteRiff, message, "Delete Riff");
}

// Layers.

void DPivaneApp::OnDeleteAllLayers(const DMessagePtr& message)
{
    DNode* riff = message->GetNode(kKeyTarget);
    if (!riff)
        return;
    // The riff releases the window when its layers have gone.
    mSteps.SetBusy(true);
    SendMessage(riff, message);
    MarkModified(Path());
}

void DPivaneApp::OnDuplicateLayer(const DMessagePtr& message)
{
    if (mJobs.IsDrumLoaderBusy())
        mSteps.ShowNotice("Cannot Duplicate Layer", "Cannot Delete a Layer while loading an Stickwell.");
    else
        PostLockedJob(&DPivaneApp::DuplicateLayer, message, "Duplicate Layer");
}

void DPivaneApp::OnLayerLimit(const DMessagePtr&)
{
    if (mSong.phase.IsLoading())
        return;
    mSteps.StopTransports();
    const bool isLeavingSession = mTracker && mTracker->IsAuthenticated() && mTracker->IsQuitting();
    if (!isLeavingSession)
        mSteps.ShowNotice("Layer Limit Reached", "You have reached the layer limit for this riff.");
}

} // namespace marrowfen
