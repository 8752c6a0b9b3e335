// Saving: the working copy that a crash is recovered from, and the song file.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "engine/DControlBay.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/WaitForQueuedMessages.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kKeySaveAs[] = "saveas";
constexpr size_t kShortestSongPath = 2;

std::string RiffFileOf(const DRiffBay& riff)
{
    return riff.GetFolder() + riff.Name() + kRiffMessageExtension;
}

/// The new song file needs as much room as the work folder holds, beside the old one.
bool HasRoomToSave(const std::string& workFolder, const std::string& songFolder)
{
    std::vector<std::string> files;
    ListFilesRecursive(workFolder + "*", files);
    int64_t bytes = 0;
    for (const std::string& file : files)
        bytes += GetFileSize(file);
    return DPath::FreeSpace(workFolder) > 0 && DPath::FreeSpace(songFolder) > bytes;
}

} // namespace

void DPivaneApp::MarkModified(const std::string& path)
{
    // The live input's settings are the musician's, not the song's.
    if (mSong.phase.IsLoading() || mRun.quitting || path.starts_with(kPathMonitorLayer))
        return;
    if (!mSong.modified.exchange(true) && GetMainWindow())
        UpdateWindowTitle();
}

// The files of the work folder.

void DPivaneApp::WriteSongFile()
{
    WriteSongFile(WorkFolder());
}

void DPivaneApp::WriteSongFile(const DWorkFolder& folder)
{
    const DMessagePtr values = MakeMessage(kMsgReadState);
    mSongName.WriteMeta(values);
    mGraph.masterGain->WriteMeta(values);
    mGraph.switcher->WriteMeta(values);
    WriteSongValues(folder.SongFile(), values);
    folder.RememberSongFile(mSong.path.Get());
}

void DPivaneApp::WriteRiffFile(DRiffBay& riff, const std::string& path)
{
    const DMessagePtr values = MakeMessage(kMsgReadState);
    riff.WriteMeta(values);
    WriteRiffValues(path, values, riff.Path());
}

std::vector<DRiffBay*> DPivaneApp::RiffsOfSong() const
{
    if (!mGraph.switcher)
        return {};
    std::vector<DRiffBay*> riffs = mGraph.switcher->GetRiffs();
    if (DRiffBay* songLayers = mGraph.switcher->GetSongLayersRiff())
        riffs.push_back(songLayers);
    return riffs;
}

std::vector<std::string> DPivaneApp::RiffFilesOfSong() const
{
    std::vector<std::string> files;
    for (const DRiffBay* riff : RiffsOfSong())
        if (const std::string file = RiffFileOf(*riff); DPath::IsFile(file))
            files.push_back(file);
    return files;
}

void DPivaneApp::WaitForTakes()
{
    mSteps.WaitForEngine();
    if (DLooper* fileLoop = mJobs.FileLoop())
        WaitForQueuedMessages(*fileLoop);
}

void DPivaneApp::SaveWorkingCopy(const DMessagePtr&)
{
    const auto done = mSong.phase.LeaveOnExit(DSongPhase::SavingCopy);
    WriteWorkingCopy();
}

/// A shared song's copy lies in its own folder, so that a run which ends abruptly can still keep its unsent takes.
void DPivaneApp::WriteWorkingCopy()
{
    WaitForTakes();
    // Every riff, not just the current one: the musician may have moved on between a take and the stop.
    for (DRiffBay* riff : RiffsOfSong())
        WriteRiffFile(*riff, RiffFileOf(*riff));
    WriteSongFile();
    // The bridge makes a shared riff's folder before anything is written there.
    if (!DRiffBridge::Connected())
        CleanSongWorkFolder(/*forget=*/false, /*descend=*/true, /*onlyEmpty=*/true);
}

// A shared song's takes that the server does not have.

bool DPivaneApp::KeepUnsentTakes()
{
    DRiffBridge* bridge = DRiffBridge::Current();
    if (!bridge)
        return true;
    bridge->Disconnect(/*finishCurrentFile=*/bridge->IsConnected());
    WaitForTakes();
    const DWorkFolder cache(bridge->RootPath());
    if (bridge->HasUnsentTakes()) {
        const UnsentTakes takes{cache.Path(), SetSongAside(cache)};
        TellOfUnsentTakes(takes);
        if (takes.keptIn.empty())
            return false;
    }
    // The next start has nothing to set aside.
    cache.RemoveSongAndRiffFiles();
    return true;
}

void DPivaneApp::TellOfUnsentTakes(const UnsentTakes& takes)
{
    mSteps.ShowNotice("Takes Not Uploaded",
                      "The Jamlace Session ended before all of your takes had reached the server.\n\n" +
                          (takes.keptIn.empty()
                               ? "The song could not be saved. Its files are still in " + takes.songFolder
                               : "The song has been kept, with those takes, in " + takes.keptIn));
}

std::string DPivaneApp::SetSongAside(const DWorkFolder& folder)
{
    try {
        SaveAllRiffs();
        WriteSongFile(folder);
        folder.PruneRiffFiles(RiffFilesOfSong());
        return folder.SetAside();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        return {};
    }
}

// The song file.

bool DPivaneApp::SaveSongFiles()
{
    const std::string path = mSong.path.Get();
    if (path.size() < kShortestSongPath)
        return false;

    // Nothing is deleted until all is written, so the work folder can be recovered from at any moment.
    WaitForTakes();
    SaveAllRiffs();
    WriteSongFile();
    WorkFolder().PruneRiffFiles(RiffFilesOfSong());
    CleanSongWorkFolder(/*forget=*/false, /*descend=*/true, /*onlyEmpty=*/false);
    SetUserPath(kPrefSongPath, FolderOf(path));

    PushStatus("COMPRESSING FILES...");
    if (!WorkFolder().Pack(path))
        return false;
    ClearModified();
    UpdateWindowTitle();
    PopStatus();
    return true;
}

void DPivaneApp::SaveSong(const DMessagePtr& message)
{
    const bool tearingDown = message->Has(kKeyTeardown);
    if (tearingDown)
        mSteps.SetBusy(true);
    // A save that meets a load still runs, and the phase stays the load's.
    mSong.phase.TryEnter(DSongPhase::SavingFile);
    PushStatus("SAVING SONG...");
    const ScopeGuard done([this] {
        PopStatus();
        UpdateWindowTitle();
        mSong.phase.Leave(DSongPhase::SavingFile);
    });

    const std::string path = ChooseSongPath(message->Has(kKeySaveAs));
    if (path.empty() || !SaveSongTo(path)) {
        if (tearingDown)
            mSteps.SetBusy(false);
        return;
    }

    if (mSong.saveSuppressed)
        ContinueWithLocalCopy(path, /*reopen=*/!tearingDown);
    if (tearingDown) {
        ClearStatus();
        mSteps.SendToSelf(MakeMessage(kMsgCloseRequest, {{kKeyTeardown, 1}}));
    }
}

void DPivaneApp::SaveSongAs(const DMessagePtr& message)
{
    message->SetInt64(kKeySaveAs, 1);
    SaveSong(message);
}

std::string DPivaneApp::ChooseSongPath(bool alwaysAsk)
{
    if (const std::string path = mSong.path.Get(); !alwaysAsk && DPath::Exists(path))
        return path;
    return ShowSaveDialog("Save Song", GetUserPath(kPrefSongPath), kSongPattern, kSongFileType, GetMainWindow());
}

bool DPivaneApp::SaveSongTo(const std::string& path)
{
    mSong.path.Set(path);
    // A shared song's name is also that of its work folder.
    if (!DRiffBridge::Connected())
        mSongName.SetValue(BaseNameOf(path));

    try {
        if (SaveSongFiles())
            return true;
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
    }
    ClearStatus();
    DebugLog("REMOTE SAVE SONG: failed to save %s\n", path);
    std::string text = "Fretgrove was unable to save your song. Please check the file permissions or use Save As to "
                       "select another file name.";
    if (!HasRoomToSave(GetSongWorkFolder(), FolderOf(path)))
        text += "\n\nThe disk is full. Your takes are kept where they were recorded: make room, and save again.";
    mSteps.ShowNotice("Failed to Save", text);
    return false;
}

void DPivaneApp::ContinueWithLocalCopy(const std::string& path, bool reopen)
{
    CloseSong(/*showStatus=*/true);
    if (mTracker)
        mTracker->Logout();
    mSong.saveSuppressed = false;
    ClearModified();
    if (reopen)
        RequestLoad(MakeMessage(kMsgCommand, {{kKeyPath, path}, {kKeySavable, 1}}));
}

bool DPivaneApp::AskToSaveIfDirty(bool tearingDown)
{
    if (!mSong.modified || mSong.saveSuppressed || !mWindow)
        return true;
    if (!mWindow->IsVisible())
        mWindow->Show();
    // Quitting has stopped the recording but drops the notice of it, and the question may never be answered.
    if (tearingDown)
        PostJob(&DPivaneApp::SaveWorkingCopy);

    const DDialogResult answer = DFileDialog::AskSaveChanges("Save Changes?", mSongName.Value(), *this);
    if (answer != DDialogResult::Yes && answer != DDialogResult::Cancel)
        return true;

    if (answer == DDialogResult::Yes) {
        if (tearingDown && mJobs.HasSongLoader()) {
            // This quit is given up. The save asks for another once it has succeeded.
            PostJob(&DPivaneApp::SaveSong, MakeMessage(kMsgData, {{kKeyTeardown, 1}}));
            return false;
        }
        SaveSong(MakeMessage());
        if (!mSong.modified)
            return true;
    }
    mSteps.PostNotBusy("AskToSaveIfDirty");
    return false;
}

} // namespace marrowfen
