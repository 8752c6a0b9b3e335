// What the application does with the notices that its parts and the window send it.

#include "app/DMessageHandlers.h"

#include "app/Caches.h"
#include "app/DInputPreset.h"
#include "app/DPivaneApp.h"
#include "backing/BackingMessages.h"
#include "effects/EffectsMessages.h"
#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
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

#include <utility>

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

DMessageHandlers::DMessageHandlers(DAppSteps& steps, DJobs& jobs, DJobPoster& poster, DAudioGraph& graph,
                                   const DRunState& run, DSongState& song, DSongSession& session,
                                   DInputPreset& inputPreset, const DStringNode& inputMonitor, DAudioDeviceOwner& audio,
                                   Windows windows, Calls calls)
    : mSteps(steps),
      mJobs(jobs),
      mPoster(poster),
      mGraph(graph),
      mRun(run),
      mSong(song),
      mSession(session),
      mInputPreset(inputPreset),
      mInputMonitor(inputMonitor),
      mAudio(audio),
      mWindows(windows),
      mCalls(std::move(calls))
{
}

void DMessageHandlers::OnCommandLineFile(const DMessagePtr& message)
{
    const std::string path = DPath::NativeFilePath(message->StringOr(kKeyCommandLine));
    if (ToLower(path).ends_with(".mrd") && DPath::Exists(path))
        mCalls.installDrumSession(path);
}

void DMessageHandlers::OnWindowMoved(const DMessagePtr&)
{
    if (mWindows.tour && !mRun.launching)
        mWindows.tour->Reposition();
}

void DMessageHandlers::OnStatusRequest(const DMessagePtr& message)
{
    if (message->What() == kMsgPushStatus) {
        if (const auto text = message->FindString(kKeyStatus))
            mSteps.PushStatus(*text);
        return;
    }
    // The upload's own text stays until the bridge takes it down.
    if (DPivaneApp::IsSessionConnected() && DCollaboration::Current()->IsImporting())
        return;
    if (message->What() == kMsgPopStatus)
        mSteps.PopStatus();
    else
        mSteps.ClearStatus();
}

void DMessageHandlers::OnBusyRequest(const DMessagePtr& message)
{
    mSteps.SetBusy(message->What() == kMsgLockWindow);
}

void DMessageHandlers::OnStoreRequest(const DMessagePtr& message)
{
    const std::string address = message->What() == kMsgGetMoreDrums ? DrumStoreUrl() : AmpStoreUrl();
    if (address.empty())
        return mSteps.ShowNotice("No Web Service", "No web service is set, and none comes with Fretgrove, so there is "
                                                   "no store to open. A web service is named as \"hostname\" in "
                                                   "Marrowfen/mrf_dev_config.nfo, in your documents folder.");
    OpenURLInBrowser(address);
}

void DMessageHandlers::OnLoopFileMissing(const DMessagePtr& message)
{
    mPoster.PostJob(&DPivaneApp::FindMissingRexFile, message);
}

void DMessageHandlers::OnTransportsStopped(const DMessagePtr& message)
{
    if (!(mSong.modified || DPivaneApp::IsSessionConnected()) || mSong.phase.IsLoading() || !mJobs.HasSongLoader())
        return;
    // A full disk has most likely said so already: its question comes first, or the next would hide under it.
    if (!mSession.HasRoomToRecord() && DGenericDialog::Frontmost())
        return mSteps.RetryOnNextTick(message);
    // The save that is under way may have passed the riff that has just got a take.
    if (!mSong.phase.TryEnter(DSongPhase::SavingCopy))
        return mSteps.RetryOnNextTick(message);

    if (!mSession.CheckDiskSpace()) {
        mSong.phase.Leave(DSongPhase::SavingCopy);
        if (mSession.KeepUnsentTakes())
            DeleteLinkCache();
        return mCalls.teardown(/*diskIsFull=*/true);
    }
    mPoster.PostJob(&DPivaneApp::SaveWorkingCopy);
    if (mInputMonitor.Equals(kSwitchOn))
        mInputPreset.Changed();
}

/// Each pass that becomes a layer is saved as a stop is, so that a crash loses at most the pass under way. The disk is
/// looked at only at the stop, whose warning would interrupt the recording.
void DMessageHandlers::OnPassKept(const DMessagePtr& message)
{
    if (mSong.phase.IsLoading() || !mJobs.HasSongLoader())
        return;
    if (!mSong.phase.TryEnter(DSongPhase::SavingCopy))
        return mSteps.RetryOnNextTick(message);
    mPoster.PostJob(&DPivaneApp::SaveWorkingCopy);
}

void DMessageHandlers::OnAudioSetupClosed(const DMessagePtr&)
{
    DebugLog("PIVANEJUCEAUDIOSETUPCOMPLETE\n");
    mWindows.audioSetup.reset();
    mAudio.OnAudioSetupClosed();
}

void DMessageHandlers::OnReWireTransportRequest(const DMessagePtr& message)
{
    DRiffSwitcher& switcher = *mGraph.switcher;
    if (message->What() == kMsgReWireStop)
        mSteps.StopTransports();
    else if (message->What() == kMsgReWirePlay)
        mSteps.SendTo(kPathLoopTransportMode, MakeMessage(kMsgReadState, {{kPathLoopTransportMode, kModePlay}}));
    else if (const auto ticks = message->FindInt64(kKeyReWirePosition))
        switcher.Post([&switcher, ticks] {
            if (DTransportNode* transport = switcher.GetTransport())
                transport->SetTickPosition(*ticks);
        });
}

void DMessageHandlers::OnNotReadyToRecord(const DMessagePtr&)
{
    mSteps.ShowNotice("No Audio Device",
                      "Fretgrove has no audio device, so it cannot record. Connect your audio interface or "
                      "start your sound server, and start Fretgrove again.");
}

void DMessageHandlers::OnReWireStillOpen(const DMessagePtr&)
{
    mSteps.ShowNotice("ReWire", "Please quit all ReWire applications first.");
}

void DMessageHandlers::OnCurrentRiffChanged(const DMessagePtr& message)
{
    // The riff is looked up on the engine's thread, by when it may have been removed.
    mGraph.tempoDetector->Post([detector = mGraph.tempoDetector.get(), message] {
        if (const auto* riff = message->GetNode<DRiffBay>(kKeyRiff))
            detector->Watch(detector, riff->GetTransport());
    });
}

void DMessageHandlers::OnRiffToDelete(const DMessagePtr& message)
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
void DMessageHandlers::DeleteFolderOnceClosed(const DNodeRef& riff, const std::string& folder)
{
    if (riff)
        return mSteps.RetryOnNextTick(
            MakeFunctionMessage([this, riff, folder] { DeleteFolderOnceClosed(riff, folder); }));

    mJobs.PostOnFileLoop([folder] { DeleteFolderWithoutRiffs(folder); });
}

} // namespace marrowfen
