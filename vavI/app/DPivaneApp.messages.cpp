#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "backing/BackingMessages.h"
#include "collaboration/CollaborationMessages.h"
#include "effects/EffectsMessages.h"
#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "network/NetworkMessages.h"
#include "network/ServiceAddresses.h"
#include "riffs/DCollaboration.h"
#include "riffs/DJuntBay.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/WindowingMessages.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

namespace {

void DeleteFolderWithoutRiffs(const std::string& folder)
{
    std::vector<std::string> riffFiles;
    DPath::Glob(folder + "*.rif", riffFiles);
    if (riffFiles.empty())
        DPath::Delete(folder);
}

} // namespace

void DPivaneApp::Handle(const DMessagePtr& message)
{
    static const std::pair<int32_t, Job> kHandlers[] = {
        {kMsgCommandLineFile, &DPivaneApp::OnCommandLineFile},
        {kMsgCloseRequest, &DPivaneApp::OnQuitRequest},
        {kMsgWindowMoved, &DPivaneApp::OnWindowMoved},
        {kMsgWindowReady, &DPivaneApp::OnWindowReady},
        {kMsgConnected, &DPivaneApp::OnConnected},
        {kMsgConnectionLost, &DPivaneApp::OnConnectionLost},
        {kMsgMusicianJoined, &DPivaneApp::OnMusicianJoined},
        {kMsgRecordSettings, &DPivaneApp::OnTransportsStopped},
        {kMsgPassKept, &DPivaneApp::OnPassKept},
        {kMsgAudioSetupClosed, &DPivaneApp::OnAudioSetupClosed},
        {kMsgAudioDeviceLost, &DPivaneApp::OnAudioDeviceLost},
        {kMsgMixdownCancelled, [](DPivaneApp& app, const DMessagePtr&) { app.mRendering.OnCancelled(); }},
        {kMsgMixdownFinished, [](DPivaneApp& app, const DMessagePtr&) { app.mRendering.OnFinished(); }},
        {kMsgGetMoreDrums, &DPivaneApp::OnStoreRequest},
        {kMsgGetMoreAmps, &DPivaneApp::OnStoreRequest},
        {kMsgRexFileMissing, &DPivaneApp::OnLoopFileMissing},
        {kMsgReWireStop, &DPivaneApp::OnReWireTransportRequest},
        {kMsgReWirePlay, &DPivaneApp::OnReWireTransportRequest},
        {kMsgReWireSeek, &DPivaneApp::OnReWireTransportRequest},
        {kMsgNotReadyToRecord, &DPivaneApp::OnNotReadyToRecord},
        {kMsgOpenSongLink, &DPivaneApp::OnOpenSongLink},
        {kMsgPushStatus, &DPivaneApp::OnStatusRequest},
        {kMsgPopStatus, &DPivaneApp::OnStatusRequest},
        {kMsgClearStatus, &DPivaneApp::OnStatusRequest},
        {kMsgLockWindow, &DPivaneApp::OnBusyRequest},
        {kMsgUnlockWindow, &DPivaneApp::OnBusyRequest},
        {kMsgStartPing, &DPivaneApp::OnStartPing},
        {kMsgPublishingFailed, [](DPivaneApp& app, const DMessagePtr&) { app.mSongbeam.OnFailed(); }},
        {kMsgReWireStillOpen, &DPivaneApp::OnReWireStillOpen},
        {kMsgRiffToDelete, &DPivaneApp::OnRiffToDelete},
        {kMsgCurrentRiff, &DPivaneApp::OnCurrentRiffChanged},
        {kMsgSongPlaylistRead, &DPivaneApp::OnSongLoaded},
    };

    mBusyIdleCalls = 0;
    if (mRun.quitting)
        return DebugTrace("APPLICATION: HANDLE DISMISSED HANDLE TEARDOWN");
    for (const auto& [code, handler] : kHandlers)
        if (code == message->What())
            return handler(*this, message);
    DApplication::Handle(message);
}

void DPivaneApp::OnCommandLineFile(const DMessagePtr& message)
{
    const std::string path = DPath::NativeFilePath(message->StringOr(kKeyCommandLine));
    if (ToLower(path).ends_with(".mrd") && DPath::Exists(path))
        InstallDrumSession(path);
}

void DPivaneApp::OnWindowMoved(const DMessagePtr&)
{
    if (mTour && !mRun.launching)
        mTour->Reposition();
}

void DPivaneApp::OnStatusRequest(const DMessagePtr& message)
{
    if (message->What() == kMsgPushStatus) {
        if (const auto text = message->FindString(kKeyStatus))
            PushStatus(*text);
        return;
    }
    // The upload's own text stays until the bridge takes it down.
    if (IsSessionConnected() && DCollaboration::Current()->IsImporting())
        return;
    if (message->What() == kMsgPopStatus)
        PopStatus();
    else
        ClearStatus();
}

void DPivaneApp::OnBusyRequest(const DMessagePtr& message)
{
    mSteps.SetBusy(message->What() == kMsgLockWindow);
}

void DPivaneApp::OnStoreRequest(const DMessagePtr& message)
{
    OpenURLInBrowser(message->What() == kMsgGetMoreDrums ? DrumStoreUrl() : AmpStoreUrl());
}

void DPivaneApp::OnLoopFileMissing(const DMessagePtr& message)
{
    PostJob(&DPivaneApp::FindMissingRexFile, message);
}

/// Every stop brings the work folder up to date, which is what a recovery finds after a crash.
void DPivaneApp::OnTransportsStopped(const DMessagePtr& message)
{
    if (!(mSong.modified || IsSessionConnected()) || mSong.phase.IsLoading() || !mJobs.HasSongLoader())
        return;
    // A full disk has most likely said so already: its question comes first, or the next would hide under it.
    if (!HasRoomToRecord() && DGenericDialog::Frontmost())
        return mSteps.RetryOnNextTick(message);
    // The save that is under way may have passed the riff that has just got a take.
    if (!mSong.phase.TryEnter(DSongPhase::SavingCopy))
        return mSteps.RetryOnNextTick(message);

    if (!CheckDiskSpace()) {
        mSong.phase.Leave(DSongPhase::SavingCopy);
        if (KeepUnsentTakes())
            DeleteLinkCache();
        return Teardown(/*diskIsFull=*/true);
    }
    PostJob(&DPivaneApp::SaveWorkingCopy);
    if (mInputMonitor.Equals(kSwitchOn))
        InputPresetChanged();
}

/// Each pass that becomes a layer is saved as a stop is, so that a crash loses at most the pass under way. The disk is
/// looked at only at the stop, whose warning would interrupt the recording.
void DPivaneApp::OnPassKept(const DMessagePtr& message)
{
    if (mSong.phase.IsLoading() || !mJobs.HasSongLoader())
        return;
    if (!mSong.phase.TryEnter(DSongPhase::SavingCopy))
        return mSteps.RetryOnNextTick(message);
    PostJob(&DPivaneApp::SaveWorkingCopy);
}

void DPivaneApp::OnAudioSetupClosed(const DMessagePtr&)
{
    DebugLog("PIVANEJUCEAUDIOSETUPCOMPLETE\n");
    mAudioSetupWindow.reset();
    // The window has set the outputs on the device itself; going through the node has them stored.
    if (mGraph.device)
        mOutputChannel.SetIndex(mGraph.device->GetOutputChannel() / 2);
    // Only a new device or buffer size stops the audio. Starting it again when it runs would reopen the device, and
    // the device's default connections would replace those the musician has made in a patchbay.
    if (!mGraph.looper->IsRunning())
        StartAudio();
}

/// Nothing plays on without a device, so the transport must not look as though it did.
void DPivaneApp::OnAudioDeviceLost(const DMessagePtr&)
{
    mSteps.StopTransports();
}

void DPivaneApp::OnReWireTransportRequest(const DMessagePtr& message)
{
    DRiffSwitcher& switcher = *mGraph.switcher;
    if (message->What() == kMsgReWireStop)
        mSteps.StopTransports();
    else if (message->What() == kMsgReWirePlay)
        SendMessageTo(kPathLoopTransportMode, MakeMessage(kMsgReadState, {{kPathLoopTransportMode, kModePlay}}));
    else if (const auto ticks = message->FindInt64(kKeyReWirePosition))
        switcher.Post([&switcher, ticks] {
            if (DTransportNode* transport = switcher.GetTransport())
                transport->SetTickPosition(*ticks);
        });
}

void DPivaneApp::OnNotReadyToRecord(const DMessagePtr&)
{
    mSteps.ShowNotice("No Audio Device", "Fretgrove has no audio device, so it cannot record. Connect your audio interface or "
                                  "start your sound server, and start Fretgrove again.");
}

void DPivaneApp::OnReWireStillOpen(const DMessagePtr&)
{
    mSteps.ShowNotice("ReWire", "Please quit all ReWire applications first.");
}

void DPivaneApp::OnCurrentRiffChanged(const DMessagePtr& message)
{
    // The riff is looked up on the engine's thread, by when it may have been removed.
    mGraph.tempoDetector->Post([detector = mGraph.tempoDetector.get(), message] {
        if (const auto* riff = message->GetNode<DRiffBay>(kKeyRiff))
            detector->Watch(detector, riff->GetTransport());
    });
}

void DPivaneApp::OnRiffToDelete(const DMessagePtr& message)
{
    const auto* riff = message->GetNode<DRiffBay>(kKeyRiff);
    if (!riff)
        return;
    const std::string file = riff->GetFolder() + riff->Name() + ".rif";
    if (!DPath::Exists(file))
        return;
    if (DPath::Delete(file))
        DeleteFolderOnceClosed(DNodeRef(riff), riff->GetFolder());
    else
        mSteps.ShowNotice("Delete Riff Failed", "Fretgrove couldn't delete the riff completely.");
}

/// The riff holds its files open until it dies, with the last notice of its removal, and then closes them on the file
/// loop. Layers that a duplicate still plays stay open, and so stay.
void DPivaneApp::DeleteFolderOnceClosed(const DNodeRef& riff, const std::string& folder)
{
    if (riff)
        return mSteps.RetryOnNextTick(MakeFunctionMessage([this, riff, folder] { DeleteFolderOnceClosed(riff, folder); }));

    mJobs.PostOnFileLoop([folder] { DeleteFolderWithoutRiffs(folder); });
}

} // namespace marrowfen
