// Loading a song into the empty studio: from its file, or from what a crash left in the work folder. Jobs, all of them.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "engine/DEngineSettings.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DebugLog.h"
#include "foundation/Format.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/recorder/LayerFiles.h"
#include "riffs/song/DRiffSwitcher.h"

#include <algorithm>

namespace marrowfen {

namespace {

struct SavedRiff {
    std::string file;
    DMessagePtr values;
};

std::vector<SavedRiff> ReadSavedRiffs()
{
    std::vector<std::string> folders, files;
    DSearchPath::Get(kSearchPathRiffs)->FindAll("*", folders);
    for (const std::string& folder : folders)
        if (IsDirectory(folder))
            DPath::Glob(WithTrailingSlash(folder) + "*" + kRiffMessageExtension, files);

    // In the order in which they were made, which is the order in which the switcher keeps them and offers them as
    // lead-ins, and the last is the current riff: "riff2" before "riff10", which their letters would put first.
    std::ranges::sort(files, {}, [](const std::string& file) {
        const std::string name = BaseNameOf(file);
        return std::pair(name.size(), name);
    });
    std::vector<SavedRiff> riffs;
    for (const std::string& file : files)
        riffs.push_back({file, ReadMessageFile(file)});
    return riffs;
}

/// Random bytes may read as values, but none of them the riff's own.
bool IsDamaged(const SavedRiff& riff)
{
    const std::string prefix = "." + BaseNameOf(riff.file) + ".";
    return riff.values->Has(kKeyBadMetaData) ||
           std::ranges::none_of(riff.values->Items(), [&](const auto& item) { return item.first.starts_with(prefix); });
}

/// For a work folder with takes that are not in the open song, which the next new song or save would delete.
/// Gives the words that tell the user where they have gone.
std::string SetAside(const DWorkFolder& work, const std::vector<std::string>& strayTakes = {})
{
    const std::string file = strayTakes.empty() ? work.SetAside() : work.SetAside(strayTakes);
    return file.empty() ? file : "\n\nIts files have been kept in " + file;
}

/// A take of less than this is a false start, which no one would miss.
constexpr int64_t kShortestStrayTake = static_cast<int64_t>(kEngineSampleRate);

/// A take that was being written when the program ended may not open as a layer; its size tells about as much.
int64_t FramesIn(const std::string& layerFile, const LayerFormat& format)
{
    try {
        return OpenLayerFrames(layerFile)->GetLength() / format.FrameSize();
    } catch (const DException&) {
        return GetFileSize(layerFile) / format.FrameSize();
    }
}

/// The takes that no riff names.
std::vector<std::string> StrayTakesIn(const DWorkFolder& work)
{
    // A damaged riff names none of its takes, and the loading of the riffs sets the whole song aside already.
    std::vector<std::string> takes;
    if (std::ranges::any_of(ReadSavedRiffs(), IsDamaged))
        return takes;
    try {
        for (const std::string& file : work.StrayFiles())
            if (const auto format = LayerFormat::OfFile(file); format && FramesIn(file, *format) >= kShortestStrayTake)
                takes.push_back(file);
    } catch (const DException& error) {
        DException::Log(error);
    }
    return takes;
}

/// A pass that had ended before the program did, but that its riff's file did not name yet: as long as its riff's loop.
bool IsWholePass(const std::string& take)
{
    const auto format = LayerFormat::OfFile(take);
    const std::string folder = FolderOf(take);
    const std::string riff = BaseNameOf(folder.substr(0, folder.size() - 1));
    const std::string riffFile = folder + riff + kRiffMessageExtension;
    if (!format || !DPath::IsFile(riffFile))
        return false;
    DTransportNode transport("transport", kEngineSampleRate, true, kMaximumBars);
    const DMessagePtr values = ReadMessageFile(riffFile);
    values->ReplaceKeyPrefix("." + riff + ".transport", transport.Path());
    transport.ReadMeta(values);
    return FramesIn(take, *format) == transport.LengthInSamples();
}

std::string TellOfStrays(size_t count)
{
    return count == 1 ? "A take that the crash cut short could not become a layer of this song, so it is a layer of a "
                        "song of its own."
                      : Format("%d takes that the crash cut short could not become layers of this song, so they are "
                               "layers of a song of their own.",
                               static_cast<int>(count));
}

/// A line for each, as "riff1: take002 (20090314_123456789_2.psi)".
std::string UnreadableLayersOf(DRiffBay& riff)
{
    std::string lines;
    if (DRiffRecorderBay* recorder = riff.GetRecorder())
        for (const auto& [title, file] : recorder->TakeUnreadableLayers())
            lines += "\n" + riff.GetTitle() + ": " + title + " (" + file + ")";
    return lines;
}

} // namespace

void DPivaneApp::LoadSong(const DMessagePtr& message)
{
    mSession.BeginLoading();
    const std::string path = message->StringOr(kKeyPath);
    mSession.NameSong(message->Int32Or(kKeySavable, 1) != 0 ? path : std::string());
    PushStatus("LOADING SONG : " + BaseNameOf(path));
    DebugLog("LOADING SONG %s\n", path);

    LoadedRiffs loaded;
    try {
        mSession.UnpackSong(path, mRun.hasLeftovers);
        loaded = RestoreSong();
    } catch (const std::exception& error) {
        return LoadDefaultSong(error.what(), message);
    }

    mSession.EndLoading();
    ClearModified();
    UpdateWindowTitle();
    PopStatus();
    mSteps.PostNotBusy("LoadSong");
    // Said once the window takes input again, which is what a musician waits for.
    Post([] { DebugLog("SONG LOADED\n"); });
    // The song file just unpacked is its working copy, unless the load has changed it; and as at each stop, the window
    // need not wait for the working copy.
    if (loaded.asUnpacked && DPath::Exists(mSession.WorkFolder().SongFile()))
        mSession.RememberSongFile();
    else
        mSession.WriteWorkingCopy();
}

void DPivaneApp::RemoteRecoverSongAfterCrash(const DMessagePtr& message)
{
    DebugLog("REMOTE RECOVER SONG\n");
    mSession.BeginLoading();
    const DWorkFolder work = mSession.WorkFolder();
    // A song that had been saved goes on being that file.
    mSession.NameSong(work.RememberedSongFile());
    try {
        if (DPath::Exists(GetSongFilePath()))
            DebugLog("REMOTE RECOVER SONG RESTORING.\n");
        std::vector<std::string> strays = StrayTakesIn(work);
        std::erase_if(strays, [&](const std::string& take) { return IsWholePass(take) && work.AdoptAsLayer(take); });
        // A crash before the first working copy leaves no riff file, and a song needs a riff to record into.
        if (!RestoreSong().hasRiff)
            NewRiff(MakeMessage());
        if (!strays.empty())
            mSteps.ShowNotice("Takes Not Recovered", TellOfStrays(strays.size()) + SetAside(work, strays));
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        DebugLog("REMOTE RECOVER SONG FAILED AN EXCEPTION OCCURED.\n");
        return LoadDefaultSong("Cannot Recover Song From The Temporary Items Folder." + SetAside(mSession.WorkFolder()),
                               message);
    }

    mSession.EndLoading();
    // It is in no song file, so quitting must ask.
    MarkModified(Path());
    PopStatus();
    mSteps.PostNotBusy("RemoteRecoverSongAfterCrash");
}

void DPivaneApp::LoadDefaultSong(const std::string& reason, const DMessagePtr& message)
{
    mSteps.StopTransports();
    mSession.EndLoading();
    mSong.modified = false;
    const std::string path = message->StringOr(kKeyPath);
    if (message->Has(kKeyPath))
        DebugLog("APPLICATION LOAD CANCELLED %s Song Path:%s\n", reason, path);
    mSteps.SetBusy(true);
    PopStatus();
    mSession.NameSong({});

    const DMessagePtr failure = MakeCommand(kCmdSongFailed, {{kKeyReason, reason}});
    if (path == GetResourcesFolder() + kDefaultSongFile) {
        BuildEmptySong();
        failure->SetString(kKeyReason,
                           "Fretgrove Default Song Template Corrupted. You should contact Marrowfen support.");
        // Asking for a new song would only bring us back here.
        failure->SetInt64(kKeySongIsReplaced, 1);
    } else {
        StartAudio();
    }
    mSteps.PostNotBusy("LoadCancelled");
    mSteps.SendToSelf(failure);
}

DPivaneApp::LoadedRiffs DPivaneApp::RemoteLoadAllRiffs()
{
    PushStatus("LOADING RIFFS...");
    const ScopeGuard popStatus([this] { PopStatus(); });
    mSteps.SetBusy(true);

    // All are read before any is built, so that an unreadable file leaves no half of a song.
    const std::vector<SavedRiff> savedRiffs = ReadSavedRiffs();
    LoadedRiffs loaded{.asUnpacked = !std::ranges::any_of(savedRiffs, IsDamaged)};
    if (!loaded.asUnpacked)
        mSteps.ShowNotice("Damaged Riff",
                          "A riff of this song is damaged, and will open empty." + SetAside(mSession.WorkFolder()));

    DRiffBay* lastRiff = nullptr;
    bool hasSongLayers = false;
    std::string unreadable;
    for (const SavedRiff& saved : savedRiffs) {
        DRiffBay* riff = LoadRiff(saved.file, saved.values);
        if (riff && riff->IsSongLayersRiff())
            hasSongLayers = true;
        else if (riff)
            lastRiff = riff;
        // The next riff's title is made unique among those that the switcher has.
        mSteps.WaitForEngine();
        if (riff)
            unreadable += UnreadableLayersOf(*riff);
    }
    // Before any save, which would leave them out.
    if (!unreadable.empty())
        mSteps.ShowNotice("Damaged Layer", "These layers could not be opened, and are left out of the song:\n" +
                                               unreadable + SetAside(mSession.WorkFolder()));
    if (!hasSongLayers)
        CreateSongLayersRiff();
    mGraph.switcher->PostSelectRiff(lastRiff);
    loaded.hasRiff = lastRiff != nullptr;
    loaded.asUnpacked = loaded.asUnpacked && unreadable.empty() && hasSongLayers;
    return loaded;
}

void DPivaneApp::CreateSongLayersRiff()
{
    const DWorkFolder work = mSession.WorkFolder();
    const std::string folder = work.RiffFolder(kSongLayersRiffName);
    DPath::CreateFolder(folder);
    auto riff = std::make_shared<DRiffBay>(kSongLayersRiffName, mJobs.FileLoop(), work.Path(), folder,
                                           mGraph.monitor.get(), kLayerLimit, /*songLayers=*/true, mUseFloat);

    const std::string tempoKey = std::string(kPathSongLayersRiff) + ".transport.tempo";
    const int64_t tempo = mGraph.switcher->GetLoopTransport()->GetTempo();
    mGraph.switcher->PostAddRiff(std::move(riff), MakeMessage(kMsgReadMeta, {{tempoKey, tempo}}));
}

// The steps.

DPivaneApp::LoadedRiffs DPivaneApp::RestoreSong()
{
    const LoadedRiffs loaded = RemoteLoadAllRiffs();
    StartAudio();
    mSession.RestoreArrangement();
    return loaded;
}

void DPivaneApp::BuildEmptySong()
{
    mSession.BeginLoading();
    const ScopeGuard done([this] { mSession.EndLoading(); });
    mSession.DiscardSong();
    CreateSongLayersRiff();
    mSteps.WaitForEngine();
    NewRiff(MakeMessage());
    StartAudio();
    mSession.RestoreArrangement();
    mSession.WriteWorkingCopy();
}

} // namespace marrowfen
