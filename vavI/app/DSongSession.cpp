#include "app/DSongSession.h"

#include "app/AppMessages.h"
#include "app/Caches.h"
#include "app/DAudioGraph.h"
#include "app/DJobs.h"
#include "app/DUserPaths.h"
#include "collaboration/DRiffBridge.h"
#include "engine/DControlBay.h"
#include "foundation/DebugLog.h"
#include "foundation/WaitForQueuedMessages.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DReplacementFile.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"
#include "riffs/DJuntBay.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "windowing/DApplication.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kUntitled[] = "Untitled";
constexpr int64_t kLeastFreeBytes = 2 * 1024 * 1024;
/// Not for ever, since the main thread may itself be waiting for the job that waits.
constexpr int64_t kMainThreadWaitMicroseconds = 10'000'000;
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

DSongSession::DSongSession(DApplication& app, DSongState& song, const DAudioGraph& graph, DStringNode& songName,
                           const DUserPaths& userPaths, const DJobs& jobs, Calls calls)
    : mApp(app),
      mSong(song),
      mGraph(graph),
      mSongName(songName),
      mUserPaths(userPaths),
      mJobs(jobs),
      mCalls(std::move(calls))
{
}

std::string DSongSession::Title() const
{
    if (const DRiffBridge* bridge = DRiffBridge::Connected())
        return bridge->SongTitle() + " - Jamlace Active";
    return mSongName.Value() + (mSong.modified ? "*" : "");
}

// The work folder.

DWorkFolder DSongSession::WorkFolder() const
{
    return DRiffBridge::Connected() ? DWorkFolder::OfSharedSong(mTempFolder, mSongName.Value())
                                    : DWorkFolder::OfLocalSong(mTempFolder);
}

bool DSongSession::HasRoomToRecord() const
{
    return DPath::FreeSpace(WorkFolder().Path()) >= kLeastFreeBytes;
}

bool DSongSession::CheckDiskSpace()
{
    if (HasRoomToRecord())
        return true;
    mCalls.showNotice(
        "Running Low on Disk Space",
        "The disk used for recording is running low on space. \n Please save your song and make more room by "
        "deleting some files.\n Fretgrove should have at least a gigabyte (1 GB) available for recording.\n");
    return false;
}

void DSongSession::Clean(bool forget, bool descend, bool onlyEmpty)
{
    // A shared song's folder is a cache of the server's files.
    if (DRiffBridge::Connected())
        return;

    const DWorkFolder folder = WorkFolder();
    if (!descend)
        folder.Empty();
    else if (onlyEmpty)
        folder.RemoveEmptyRiffFolders();
    else
        folder.Prune(RiffFilesOfSong());

    if (forget) {
        mSong.riffCounter = 1;
        mSong.path.Set({});
    }
}

void DSongSession::EmptyWorkFolder()
{
    try {
        Clean(true, true, false);
        Clean(true, false, false);
    } catch (const DException& error) {
        DException::Log(error);
    }
}

void DSongSession::DiscardWorkFolder()
{
    if (!DRiffBridge::Connected())
        WorkFolder().Discard();
}

// The working copy.

std::vector<DRiffBay*> DSongSession::RiffsOfSong() const
{
    if (!mGraph.switcher)
        return {};
    std::vector<DRiffBay*> riffs = mGraph.switcher->GetRiffs();
    if (DRiffBay* songLayers = mGraph.switcher->GetSongLayersRiff())
        riffs.push_back(songLayers);
    return riffs;
}

std::vector<std::string> DSongSession::RiffFilesOfSong() const
{
    std::vector<std::string> files;
    for (const DRiffBay* riff : RiffsOfSong())
        if (const std::string file = RiffFileOf(*riff); DPath::IsFile(file))
            files.push_back(file);
    return files;
}

void DSongSession::WaitForTakes()
{
    mCalls.waitForEngine();
    if (DLooper* fileLoop = mJobs.FileLoop())
        WaitForQueuedMessages(*fileLoop);
}

DMessagePtr DSongSession::SongValues() const
{
    const DMessagePtr values = MakeMessage(kMsgReadState);
    mSongName.WriteMeta(values);
    mGraph.masterGain->WriteMeta(values);
    mGraph.switcher->WriteMeta(values);
    return values;
}

void DSongSession::WriteSongFile(const DWorkFolder& folder)
{
    WriteSongValues(folder.SongFile(), SongValues());
    folder.RememberSongFile(mSong.path.Get());
}

void DSongSession::RememberSongFile() const
{
    WorkFolder().RememberSongFile(mSong.path.Get());
}

void DSongSession::WriteRiffFile(DRiffBay& riff, const std::string& path, const std::string& writtenTo)
{
    const DMessagePtr values = MakeMessage(kMsgReadState);
    riff.WriteMeta(values);
    WriteRiffValues(path, values, riff.Path(), writtenTo);
}

/// A shared song's copy lies in its own folder, so that a run which ends abruptly can still keep its unsent takes.
void DSongSession::WriteWorkingCopy()
{
    WaitForTakes();
    // Every riff, not just the current one: the musician may have moved on between a take and the stop.
    for (DRiffBay* riff : RiffsOfSong())
        WriteRiffFile(*riff, RiffFileOf(*riff));
    WriteSongFile();
    // The bridge makes a shared riff's folder before anything is written there.
    if (!DRiffBridge::Connected())
        Clean(/*forget=*/false, /*descend=*/true, /*onlyEmpty=*/true);
}

// A shared song's takes that the server does not have.

bool DSongSession::KeepUnsentTakes()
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

void DSongSession::TellOfUnsentTakes(const UnsentTakes& takes)
{
    mCalls.showNotice("Takes Not Uploaded",
                      "The Jamlace Session ended before all of your takes had reached the server.\n\n" +
                          (takes.keptIn.empty()
                               ? "The song could not be saved. Its files are still in " + takes.songFolder
                               : "The song has been kept, with those takes, in " + takes.keptIn));
}

std::string DSongSession::SetSongAside(const DWorkFolder& folder)
{
    try {
        mCalls.saveAllRiffs();
        WriteSongFile(folder);
        folder.PruneRiffFiles(RiffFilesOfSong());
        return folder.SetAside();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        return {};
    }
}

// The song file.

bool DSongSession::SaveFiles()
{
    const std::string path = mSong.path.Get();
    if (path.size() < kShortestSongPath)
        return false;

    WaitForTakes();
    // A Save As to another disk needs no room on the work folder's.
    if (!(HasRoomToRecord() ? PackWorkFolder(path) : PackWithValuesBeside(path)))
        return false;
    mUserPaths.Set(kPrefSongPath, FolderOf(path));
    mSong.modified = false;
    mCalls.updateWindowTitle();
    mApp.PopStatus();
    return true;
}

bool DSongSession::PackWorkFolder(const std::string& path)
{
    // Nothing is deleted until all is written, so the work folder can be recovered from at any moment.
    mCalls.saveAllRiffs();
    WriteSongValues(WorkFolder().SongFile(), SongValues());
    WorkFolder().PruneRiffFiles(RiffFilesOfSong());
    Clean(/*forget=*/false, /*descend=*/true, /*onlyEmpty=*/false);
    mApp.PushStatus("COMPRESSING FILES...");
    if (!WorkFolder().Pack(path))
        return false;
    RememberSavedSongFile();
    return true;
}

// Nothing in the work folder is pruned: its riff files are those of the last stop, and may not name the newest takes.
// The values are a hidden replacement that is never committed, so that the next start removes them after a kill.
bool DSongSession::PackWithValuesBeside(const std::string& path)
{
    const DReplacementFile beside(path);
    const std::string values = beside.Path() + "/";
    const DWorkFolder folder = WorkFolder();
    for (DRiffBay* riff : RiffsOfSong()) {
        const std::string file = RiffFileOf(*riff);
        const std::string writtenTo = values + file.substr(folder.Path().size());
        if (!file.starts_with(folder.Path()) || !DPath::CreateFolder(FolderOf(writtenTo)))
            return false;
        WriteRiffFile(*riff, file, writtenTo);
    }
    WriteSongValues(DWorkFolder(values).SongFile(), SongValues());

    mApp.PushStatus("COMPRESSING FILES...");
    if (!ZipFolderOver(folder.Path(), values, path, /*compress=*/false))
        return false;
    RememberSavedSongFile();
    return true;
}

// Only once the song file is whole, since a recovery goes on saving to the file that it names. A save cut short leaves
// the note naming the file saved before. The song is saved by now, whether or not its note can be written.
void DSongSession::RememberSavedSongFile() const
{
    try {
        RememberSongFile();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
    }
}

bool DSongSession::SaveTo(const std::string& path)
{
    const std::string formerPath = mSong.path.Get();
    const std::string formerName = mSongName.Value();
    mSong.path.Set(path);
    // A shared song's name is also that of its work folder.
    if (!DRiffBridge::Connected())
        mSongName.SetValue(BaseNameOf(path));

    try {
        if (SaveFiles())
            return true;
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
    }
    // The song is still the one that it was.
    mSong.path.Set(formerPath);
    mSongName.SetValue(formerName);
    mCalls.updateWindowTitle();
    mApp.ClearStatus();
    DebugLog("REMOTE SAVE SONG: failed to save %s\n", path);
    std::string text = "Fretgrove was unable to save your song. Please check the file permissions or use Save As to "
                       "select another file name.";
    if (!HasRoomToSave(WorkFolder().Path(), FolderOf(path)))
        text += "\n\nThe disk is full. Your takes are kept where they were recorded: make room, and save again.";
    mCalls.showNotice("Failed to Save", text);
    return false;
}

// Opening, loading and closing.

std::string DSongSession::ChooseSongPath(bool alwaysAsk)
{
    if (const std::string path = mSong.path.Get(); !alwaysAsk && DPath::Exists(path))
        return path;
    return ShowSaveDialog("Save Song", mUserPaths.Get(kPrefSongPath), kSongPattern, kSongFileType,
                          mApp.GetMainWindow());
}

void DSongSession::RequestLoad(const DMessagePtr& request)
{
    request->SetWhat(kMsgCommand);
    request->SetString(kKeyCommandValue, kCmdOpenSong);
    request->SetInt64(kKeyDelayedOpen, 1);
    request->RemoveItem(kKeyCommandButton);
    mApp.SendMessage(mApp.GetMainWindow(), request);
}

void DSongSession::BeginLoading()
{
    mSong.phase.Enter(DSongPhase::Loading);
    mSong.modified = false;
}

void DSongSession::EndLoading()
{
    mSong.phase.EndLoad();
}

void DSongSession::NameSong(const std::string& path)
{
    mSong.path.Set(path);
    mSongName.SetValue(path.empty() ? kUntitled : BaseNameOf(path));
    mCalls.updateWindowTitle();
}

void DSongSession::UnpackSong(const std::string& path, bool hasLeftovers)
{
    if (!CheckDiskSpace())
        throw DException("Failed to decompress song no diskspace available.");
    if (!WorkFolder().Unpack(path))
        throw DException(FitsWhenExtracted(path, WorkFolder().Path())
                             ? "Failed to decompress song data."
                             : "The song would take more room than the disk has left.\n\nThe disk is full.");
    if (!hasLeftovers && !DPath::Exists(WorkFolder().SongFile()))
        throw DException("Failed to find the song playlist.");
}

void DSongSession::RestoreArrangement()
{
    const std::string file = WorkFolder().SongFile();
    const DMessagePtr values = DPath::Exists(file) ? ReadMessageFile(file) : MakeMessage();
    values->SetWhat(kMsgReadMeta);

    mApp.SendMessage(mGraph.masterGain.get(), values);
    mApp.SendMessage(mGraph.switcher.get(), values);
    mCalls.waitForEngine();
}

void DSongSession::DestroyRiffBridge()
{
    DRiffBridge* bridge = DRiffBridge::Current();
    if (!bridge)
        return;
    if (bridge->IsConnected())
        bridge->Disconnect(/*finishCurrentFile=*/true);
    mApp.DestroyChild(bridge);
}

void DSongSession::DiscardSong()
{
    if (mGraph.tempoDetector)
        mGraph.tempoDetector->SetTransportPointer(nullptr);
    if (mGraph.switcher)
        mGraph.switcher->RemoveAllRiffs();

    // A riff lives until the last observer has heard of its removal, and its files are then closed on the file loop.
    WaitForMainThread();
    WaitForTakes();
    Clean(/*forget=*/true, /*descend=*/false, /*onlyEmpty=*/false);
}

void DSongSession::WaitForMainThread()
{
    for (DLooper* loop : std::initializer_list<DLooper*>{mApp.GetMainWindow(), &mApp}) {
        if (loop && MainLoop::IsMainThread())
            loop->ProcessMessages();
        else if (loop)
            WaitForQueuedMessages(*loop, kMainThreadWaitMicroseconds);
    }
}

} // namespace marrowfen
