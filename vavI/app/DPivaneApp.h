#pragma once

#include "app/AppMessages.h"
#include "app/AppState.h"
#include "app/Caches.h"
#include "app/DAppCommands.h"
#include "app/DAppSteps.h"
#include "app/DAudioDeviceOwner.h"
#include "app/DAudioGraph.h"
#include "app/DConnections.h"
#include "app/DInputPreset.h"
#include "app/DJobPoster.h"
#include "app/DJobs.h"
#include "app/DLoopFiles.h"
#include "app/DMessageHandlers.h"
#include "app/DMobileImport.h"
#include "app/DRendering.h"
#include "app/DRiffImport.h"
#include "app/DSongSession.h"
#include "app/DSongbeam.h"
#include "app/DUserPaths.h"
#include "app/DValueReactions.h"
#include "foundation/ScopeGuard.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DApplication.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DCollaborationTrackerClient;
class DInstanceLock;
class DJuceAudioBay;
class DJuceAudioSetupWindow;
class DMultiRexBay;
class DPivaneWalkThrough;
class DPivaneWindow;
class DPluginHostWindows;
class DRiffBay;
struct DMobileDevice;
enum class DExportOption;

/// The application: the root of the node tree (".app"), the main thread's message loop, and the owner of the audio
/// graph, the main window, the loaders and the parts that do its work.
///
/// Each section below is one concern, with its own source file; where a part does the work, the section's operations
/// are short calls into it. Messages, commands and value reactions run on the main thread; whatever takes long is a
/// job, and runs on the song loader, one job at a time.
class DPivaneApp : public DApplication, public DJobPoster {
public:
    /// What the tables of jobs that commands post name.
    using Operation = void (DPivaneApp::*)(const DMessagePtr&);

    static constexpr int64_t kLayerLimit = 24;

    // ---- The object itself (DPivaneApp.cpp) -------------------------------------------------------------------------

    /// A launch file that exists is opened in place of the default song.
    explicit DPivaneApp(const std::string& launchFile = {});
    ~DPivaneApp() override;

    /// Null when there is none.
    static DPivaneApp* Instance();

    /// From now on the files that other instances hand over are opened. The lock must outlive the application.
    void ReceiveDocumentsFrom(const DInstanceLock& lock) { mInstanceLock = &lock; }
    /// For the program's own instance: quitting then closes the song's files and leaves its memory to the process's
    /// end, rather than freeing it piece by piece.
    void EndWithTheProcess() { mRun.endsWithTheProcess = true; }

    std::string GetProductName() const override;
    std::string GetVersion() const override;
    std::string GetBuild() const override;

    /// Whether new layers are recorded as 32-bit floats.
    bool GetUseFloat() const { return mUseFloat; }
    bool IsLoadingSong() const { return mSong.phase.IsLoading(); }
    /// Whether the working copy or the song file is being saved, or waits to be.
    bool IsSavingSong() const
    {
        const DSongPhase phase = mSong.phase.Get();
        return phase == DSongPhase::SavingCopy || phase == DSongPhase::SavingFile;
    }
    bool IsLaunching() const { return mRun.launching; }
    /// Whether a publication waits for its server, before the user has signed in.
    bool IsAwaitingSongbeam() const { return mSongbeam.IsWaitingForServer(); }
    bool IsModified() const { return mSong.modified; }
    const DAudioGraph& Graph() const { return mGraph; }

    std::string GetUserPath(const std::string& key) const { return mUserPaths.Get(key); }
    void SetUserPath(const std::string& key, const std::string& folder) { mUserPaths.Set(key, folder); }

protected:
    void Ready() override;

private:
    void OpenLog();
    void FindLeftovers();
    void AddValueNodes();
    void OpenMainWindow();

    DRunState mRun;
    /// Set aside at start-up, and told of once the window is open.
    std::vector<UnsentTakes> mUnsentTakes;
    DSongState mSong;
    /// Sent again at each first edit after a save that the audio thread handles, which must not build it.
    const DMessagePtr mTitleOutdated = MakeMessage(kMsgTitleOutdated);
    DUserPaths mUserPaths;
    const DInstanceLock* mInstanceLock = nullptr;
    std::atomic<bool> mUseFloat = false;
    /// Whether a shared song's drum sessions come from the server.
    std::atomic<bool> mDrumStreaming = false;

    DStringNode mVersion{"version"};
    DStringNode mSongName{"currentsongname", "Untitled"};
    DStringNode mInputMonitor{"inputmonitor", "off"};

    std::unique_ptr<DPluginHostWindows> mPluginWindows;
    std::unique_ptr<DPivaneWindow> mWindow;
    /// These two exist only while they show.
    std::unique_ptr<DPivaneWalkThrough> mTour;
    std::unique_ptr<DJuceAudioSetupWindow> mAudioSetupWindow;

    // ---- Status line, title and errors (DPivaneApp.status.cpp). Any thread. -----------------------------------------
public:
    void PushStatus(const std::string& text) override;
    void PopStatus() override;
    void ClearStatus() override;
    /// Pushes the text, and pops it when the result goes out of scope.
    auto ShowStatus(const std::string& text)
    {
        PushStatus(text);
        return ScopeGuard([this] { PopStatus(); });
    }
    void UpdateWindowTitle();
    void ClearModified();
    /// An error that reaches the main loop ends the run: it leaves Run, and the work folder stays for recovery.
    bool HandleException(const DException& exception) override;

protected:
    /// Releases a window that has stayed busy although nothing is going on.
    void Idle() override;

private:
    bool IsAtWork() const;

    int mBusyIdleCalls = 0;

    // ---- Jobs (DPivaneApp.jobs.cpp). Any thread, unless noted.
    // ---------------------------------------------------------
public:
    /// The parts that start the application's work post it through these, as DJobPoster.
    void PostJob(DLooper& loop, Job job, DMessagePtr argument = MakeMessage()) override;
    void PostJob(Job job, DMessagePtr argument = MakeMessage()) override;
    void PostLockedJob(Job job, DMessagePtr argument, const std::string& label) override;

    /// Makes and starts whichever of the three loaders is missing.
    void StartLoaders();
    /// Finishes and destroys the drum loader and the file loop. No riff may be left: riffs borrow the file loop.
    void StopLoaders();

private:
    void ReleaseAfterFailedJob();
    void Tick() override;

    /// The graph is borrowed before it is built, and the window before it opens.
    DAppSteps mSteps{*this, mRun, mWindow, mGraph};
    DJobs mJobs{*this, [this] { ReleaseAfterFailedJob(); }};

    // ---- Audio (DPivaneApp.audio.cpp; DAudioDeviceOwner owns the device). The main thread or a job, one at a time. --
public:
    /// Starts or restarts the engine; asks what to do when the device fails.
    void StartAudio() { mAudio.StartAudio(); }
    void StopLooperBay() { mAudio.StopLooperBay(); }

private:
    void ConfigureBays();

    DAudioGraph mGraph;
    DControlStringNode mOutputDevice{"outdevice", "none"};
    DControlStringNode mOutputChannel{"outchannel", "none"};
    DControlStringNode mInputDevice{"indevice", "none"};
    DControlStringNode mInputChannel{"inchannel", "none"};
    DControlStringNode mStereo{"stereo", "on"};
    DAudioDeviceOwner mAudio{mGraph,
                             mSteps,
                             {.inputDevice = mInputDevice,
                              .outputDevice = mOutputDevice,
                              .inputChannel = mInputChannel,
                              .outputChannel = mOutputChannel,
                              .stereo = mStereo},
                             mAudioSetupWindow,
                             [this] { return !mRendering.IsRendering() && !mSong.phase.IsLoading(); }};

    // ---- Launch (DPivaneApp.launch.cpp) -----------------------------------------------------------------------------
public:
    void InstallDrumSession(const std::string& path);

private:
    void OnWindowReady(const DMessagePtr& message);
    void FinishLaunch();
    void LeaveWithoutAgreement();
    void OpenFirstSong(bool firstLaunch);
    void OnSongLoaded(const DMessagePtr& message);
    void SendOnceSongIsOpen(const DMessagePtr& message);
    void EndLaunch();

    bool mWindowIsReady = false;

    // ---- Quitting (DPivaneApp.teardown.cpp) -------------------------------------------------------------------------
public:
    /// Asks to save, takes everything down and ends the event loop; or gives up, and leaves everything as it was.
    void Teardown(bool diskIsFull = false);

private:
    enum class WorkFolderFate { Emptied, Kept };

    void OnQuitRequest(const DMessagePtr& message);
    void GiveUpQuitting(std::string_view logLine);
    void TakeDown(WorkFolderFate workFolder);
    /// False when the audio did not stop in time.
    bool TakeDownWindows();
    [[noreturn]] void EndWithoutTheAudio(WorkFolderFate workFolder);
    [[noreturn]] static void EndNow(std::string_view logLine);
    void TakeDownSong();
    void TakeDownTracker();

    // ---- Messages (DPivaneApp.messages.cpp; DMessageHandlers handles most) ------------------------------------------
public:
    void Handle(const DMessagePtr& message) override;

private:
    DMessageHandlers mHandlers{mSteps,
                               mJobs,
                               *this,
                               mGraph,
                               mRun,
                               mSong,
                               mSession,
                               mInputPreset,
                               mInputMonitor,
                               mAudio,
                               {.tour = mTour, .audioSetup = mAudioSetupWindow},
                               {.installDrumSession = std::bind_front(&DPivaneApp::InstallDrumSession, this),
                                .teardown = std::bind_front(&DPivaneApp::Teardown, this)}};

    // ---- Reactions to observed values (DPivaneApp.values.cpp; DValueReactions and DAudioDeviceOwner answer most) ----
public:
    void TargetValueChanged(const DMessagePtr& message) override;
    void TargetRemoved(DNode* /*target*/) override {}

private:
    void EffectEditChanged(const std::string& value);

    DInputPreset mInputPreset{mGraph, mInputMonitor, mTracker};
    DValueReactions mValueReactions{mSteps, *this, *this, mGraph, mRun, AboutNode(), mTracker};

    // ---- Commands (DPivaneApp.commands.cpp; DAppCommands handles them) ---------------------------------------------
public:
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void OpenHelp(const std::string& topic);

private:
    DAppCommands mCommands{*this,
                           mSteps,
                           mJobs,
                           *this,
                           mGraph,
                           mAudio,
                           mRun,
                           mSong,
                           mConnections,
                           mSongbeam,
                           mRendering,
                           mInputMonitor,
                           mTracker,
                           {.main = mWindow, .tour = mTour, .audioSetup = mAudioSetupWindow},
                           {.useFloat = mUseFloat, .drumStreaming = mDrumStreaming},
                           {.checkCreatorAccount = [this] { return CheckCreatorAccount(); },
                            .clearBrickLoading = std::bind_front(&DPivaneApp::ClearBrickLoading, this),
                            .leaveTrackerIfIdle = [this] { LeaveTrackerIfIdle(); },
                            .askToSaveIfDirty = std::bind_front(&DPivaneApp::AskToSaveIfDirty, this),
                            .clearModified = [this] { ClearModified(); },
                            .installDrumSession = std::bind_front(&DPivaneApp::InstallDrumSession, this),
                            .openHelp = std::bind_front(&DPivaneApp::OpenHelp, this),
                            .monitorForChosenAmp = [this] { MonitorForChosenAmp(); }}};

    // ---- The work folder (DPivaneApp.workfolder.cpp) ----------------------------------------------------------------
public:
    std::string GetSongWorkFolder();
    std::string GetSongFilePath();
    std::string GetRiffListPath();
    /// Without `descend` everything goes that is not open. With it, what the song does not use goes, or with
    /// `onlyEmpty` just the empty riff folders. `forget` also drops the song's path. A shared song's folder is left
    /// alone.
    void CleanSongWorkFolder(bool forget, bool descend, bool onlyEmpty);
    /// Warns the user when there is too little room.
    bool CheckDiskSpace();

private:
    /// The work folder, the working copy and the song's files; the steps of opening and closing that need no riff.
    DSongSession mSession{
        *this,
        mSong,
        mGraph,
        mSongName,
        mUserPaths,
        mJobs,
        {.waitForEngine = [this] { mSteps.WaitForEngine(); },
         .showNotice = [this](const std::string& title, const std::string& text) { mSteps.ShowNotice(title, text); },
         .updateWindowTitle = [this] { UpdateWindowTitle(); },
         .saveAllRiffs = [this] { SaveAllRiffs(); }}};

    // ---- Saving songs (DPivaneApp.save.cpp) -------------------------------------------------------------------------
public:
    void SaveSong(const DMessagePtr& message);
    void SaveSongAs(const DMessagePtr& message);
    bool SaveSongFiles();
    /// Ends the song's SavingCopy phase, if it is still in it.
    void SaveWorkingCopy(const DMessagePtr& message);
    void WriteSongFile();
    void WriteRiffFile(DRiffBay& riff, const std::string& path);
    /// Whether the caller may go on and discard the song.
    bool AskToSaveIfDirty(bool tearingDown);
    /// Any thread.
    void MarkModified(const std::string& path) override;

private:
    void ContinueWithLocalCopy(const std::string& path, bool reopen);

    // ---- Opening and closing songs (DPivaneApp.songs.cpp) -----------------------------------------------------------
public:
    void OpenSong(const DMessagePtr& message);
    void CloseSong(bool showStatus);
    void RemoteNewSong(const DMessagePtr& message);
    void RemoteOpenLinkSong(const DMessagePtr& message);

private:
    /// Closes the song, and asks for the one that the request names.
    void ReplaceSong(const DMessagePtr& request);
    /// Logs out a user who is in no session.
    void LeaveTrackerIfIdle();

    // ---- Loading songs, and recovery (DPivaneApp.load.cpp) ----------------------------------------------------------
public:
    void LoadSong(const DMessagePtr& message);
    /// Where every failed load ends: the user is told the reason, and gets a new song.
    void LoadDefaultSong(const std::string& reason, const DMessagePtr& message);
    void RemoteRecoverSongAfterCrash(const DMessagePtr& message);
    /// What a load found.
    struct LoadedRiffs {
        /// Whether the song has an ordinary riff.
        bool hasRiff = false;
        /// Whether its riffs came in as their files in the work folder have them: none damaged, no layer left out, and
        /// the song layers there.
        bool asUnpacked = true;
    };
    LoadedRiffs RemoteLoadAllRiffs();
    void CreateSongLayersRiff();

private:
    LoadedRiffs RestoreSong();
    void BuildEmptySong();

    // ---- Riffs and layers (DPivaneApp.riffs.cpp) --------------------------------------------------------------------
public:
    void NewRiff(const DMessagePtr& message);
    void CopyRiff(const DMessagePtr& message);
    void DeleteRiff(const DMessagePtr& message);
    void DeleteLayer(const DMessagePtr& message);
    void DuplicateLayer(const DMessagePtr& message);
    bool UniqueRiffName(std::string& name, bool replaceFolder);
    DRiffBay* LoadRiff(const std::string& path, const DMessagePtr& settings);
    void SaveRiff(const DMessagePtr& message);
    void SaveAllRiffs();
    void ValidateRiffSettings(const DMessagePtr& settings, const std::string& riffPath);
    void ClearBrickLoading(const DMessagePtr& message);
    /// Whether the user may make riffs. Any thread, as is the one before.
    bool CheckCreatorAccount();
    /// The node path that a riff of this name has in the song.
    static std::string RiffPathOf(const std::string& name);

private:
    bool IsRiffNameTaken(const std::string& name) const;
    std::shared_ptr<DRiffBay> MakeRiff(const std::string& name, const std::string& folder, bool songLayers);
    /// The current riff, when the message names none.
    DRiffBay* RiffNamedBy(const DMessage& message) const;
    void AddDefaultRiff(const std::string& name);
    void AddRiffLike(DRiffBay& model, const std::string& name, const DMessagePtr& command);
    void AddDuplicate(DRiffBay& source, const std::string& name, const DMessage& command);
    bool BelongsToAnotherMusician(const std::string& creator) const;

    // ---- Riff files (DPivaneApp.rifffiles.cpp) ----------------------------------------------------------------------
public:
    void OpenRiff(const DMessagePtr& message);
    void RemoteImportRiff(const std::string& path);
    void RemoteSaveRiff(const DMessagePtr& message);
    void ExportRiffToFGR();

private:
    void ReportNamelessImport();
    bool Export(DExportOption option);

    DRiffImport mRiffImport{
        *this,
        mGraph,
        mSession,
        mUserPaths,
        {.setBusy = [this](bool busy) { mSteps.SetBusy(busy); },
         .showNotice = [this](const std::string& title, const std::string& text) { mSteps.ShowNotice(title, text); },
         .askYesOrNo = [this](const std::string& title,
                              const std::string& text) { return mSteps.AskYesOrNo(title, text); },
         .waitForEngine = [this] { mSteps.WaitForEngine(); },
         .uniqueRiffName = [this](std::string& name,
                                  bool replaceFolder) { return UniqueRiffName(name, replaceFolder); },
         .makeRiff = [this](const std::string& name, const std::string& folder,
                            bool songLayers) { return MakeRiff(name, folder, songLayers); },
         .validateRiffSettings = [this](const DMessagePtr& settings,
                                        const std::string& riffPath) { ValidateRiffSettings(settings, riffPath); },
         .isImportingMix = [this] { return mRendering.IsImportingMix(); }}};

    // ---- Loop slots and presets (DPivaneApp.presets.cpp) ------------------------------------------------------------
public:
    DMultiRexBay* GetCurrentRexBay() const;
    void OpenRexFile(const DMessagePtr& message);
    void ClearRexSlot(const DMessagePtr& message);
    void FindMissingRexFile(const DMessagePtr& message);
    void OpenEffectPreset(const DMessagePtr& message);
    void SaveEffectPreset(const DMessagePtr& message);
    void OpenBackupPreset(const DMessagePtr& message);
    void SaveBackupPreset(const DMessagePtr& message);
    static std::string GetEffectPresetFolder();
    static std::string GetBackupPresetFolder();
    static std::string GetFactoryEffectPresetFolder();
    static std::string GetFactoryBackupPresetFolder();

private:
    DLoopFiles mLoopFiles{*this, mUserPaths,
                          [this](const std::string& title, const std::string& text) { mSteps.ShowNotice(title, text); },
                          [this] { mSteps.PostNotBusy("FindMissingRexFile"); }};

    // ---- Input monitoring (DPivaneApp.monitor.cpp). Main thread. ----------------------------------------------------
public:
    void SetInputMonitoring(const std::string& value);
    /// Takes the value from a notice of the "inputmonitor" node.
    void RemoteSetInputMonitoring(const DMessagePtr& notice);

private:
    void MonitorForChosenAmp();
    void StartMonitoring();
    void StopMonitoring();

    /// What is in force, which the "inputmonitor" node only asks for.
    bool mMonitoring = false;

    // ---- The mix-down and the exports to WAV files (DPivaneApp.render.cpp). Jobs.
    // ------------------------------------
public:
    void MixDownSong(const DMessagePtr& message);
    /// These three answer whether the export goes on with a render, whose end will release the window.
    bool ExportCurrentRiffToWAV();
    bool ExportAllRiffsToWAV();
    bool ExportRiffByIndex(DRendering::ExportRun run);

private:
    DRendering mRendering{*this,
                          mGraph,
                          mSteps,
                          mJobs,
                          mUserPaths,
                          {.startAudio = std::bind_front(&DPivaneApp::StartAudio, this),
                           .importRiffs =
                               [this](const std::string& path) {
                                   OpenRiff(MakeMessage(kMsgData, {{kKeyFileToImport, path}}));
                               },
                           .exportStep = std::bind_front(&DPivaneApp::ExportRiffByIndex, this)}};

    // ---- Songbeam publishing and the launch notice (DPivaneApp.publish.cpp). Main thread, unless noted. -------------
public:
    /// Whether it has connected. If not, the caller stops it.
    /// Abandons what has not been sent, and deletes the publication's files.
    void StopPublishingClient();
    /// A job on the publishing connection's loop.
    void RemotePublishSong(const DMessagePtr& request);
    void RemoteLaunchNotice(const DMessagePtr& message);
    void LaunchNotice(bool hadLeftovers);

private:
    DSongbeam mSongbeam{*this, mGraph, mSteps, mRendering, [this](DLooper& loop, const DMessagePtr& request) {
                            PostJob(loop, &DPivaneApp::RemotePublishSong, request);
                        }};

    // ---- Import from a mobile recorder (DPivaneApp.mobile.cpp). For a job. ------------------------------------------
public:
    /// None is looked for during a Jamlace session.
    DMobileDevice FindMobileDevice() const;
    /// However it ends, the status line is clear and the window is not busy.
    void iOSDeviceImport(const std::string& deviceAddress);

private:
    bool ReplaceSongLayers(const std::string& stagedFolder, const DMessagePtr& values);

    DMobileImport mMobileImport{*this, mSteps, mSession, std::bind_front(&DPivaneApp::ReplaceSongLayers, this)};
    /// The song layers came from a mobile recorder, which a publication of the song tells. Opening a song clears it.
    std::atomic<bool> mLayersFromMobileDevice = false;

    // ---- Opening a shared song (DPivaneApp.linksong.cpp) ------------------------------------------------------------
public:
    void LoadLinkSong(const DMessagePtr& message);
    void CreateRiffBridge();

    // ---- Connections coming and going (DPivaneApp.network.cpp; DConnections follows them) ---------------------------
public:
    /// Whether the riff bridge exists and is connected. Any thread.
    static bool IsSessionConnected();

private:
    /// Null before the main window opens and after teardown.
    DCollaborationTrackerClient* mTracker = nullptr;
    DConnections mConnections{*this,
                              mSteps,
                              mJobs,
                              *this,
                              mGraph,
                              mRun,
                              mSong,
                              mSession,
                              mSongName,
                              mWindow,
                              mTracker,
                              {.endLaunch = [this] { EndLaunch(); },
                               .askToSaveIfDirty = std::bind_front(&DPivaneApp::AskToSaveIfDirty, this),
                               .clearModified = [this] { ClearModified(); },
                               .updateWindowTitle = [this] { UpdateWindowTitle(); },
                               .startAudio = [this] { StartAudio(); },
                               .validateRiffSettings = std::bind_front(&DPivaneApp::ValidateRiffSettings, this),
                               .makeRiff = std::bind_front(&DPivaneApp::MakeRiff, this),
                               .newRiff = std::bind_front(&DPivaneApp::NewRiff, this),
                               .createSongLayersRiff = [this] { CreateSongLayersRiff(); }}};
};

} // namespace marrowfen
