// Riffs on their way into and out of the song, as exported riff files. Jobs, all of them.

#include "app/DPivaneApp.h"

#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
#include "app/RiffSettings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "network/DeviceDiscovery.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/dialogs/DExportDialog.h"
#include "windowing/dialogs/DFileDialog.h"

#include <algorithm>
#include <map>

namespace marrowfen {

namespace {

/// The name of the riff file inside an export, by which an import knows the song layers.
std::string ExportedRiffName(const DRiffBay& riff, const std::string& destination)
{
    if (riff.IsSongLayersRiff())
        return kSongLayersRiffName;
    const std::string name = BaseNameOf(destination);
    return name.empty() || name == kSongLayersRiffName ? riff.Name() : name;
}

} // namespace

// Import.

void DPivaneApp::OpenRiff(const DMessagePtr& message)
{
    const auto given = message->FindString(kKeyFileToImport);
    if (const DMobileDevice device = given ? DMobileDevice() : FindMobileDevice(); !device.host.empty()) {
        PushStatus("IOS DEVICE DETECTED WAITING...");
        return iOSDeviceImport(device.Address());
    }
    const std::string path = given ? *given : ChooseFileToImport();
    if (path.empty() || !DPath::Exists(path) || !CheckDiskSpace()) {
        PopStatus();
        return mSteps.SetBusy(false);
    }
    RemoteImportRiff(path);
    MarkModified(Path());
}

std::string DPivaneApp::ChooseFileToImport()
{
    const bool shared = IsSessionConnected();
    const std::string path =
        ShowOpenDialog("Import Riff", GetUserPath(kPrefRiffPath), shared ? "*.fgr" : "*.fgr;*.fgs",
                       shared ? "Riff files." : "Riff files, or Fretgrove Songs.", GetMainWindow());
    if (!path.empty())
        SetUserPath(kPrefRiffPath, FolderOf(path));
    return path;
}

void DPivaneApp::RemoteImportRiff(const std::string& path)
{
    mSteps.SetBusy(true);
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->SetImporting(true);
    PushStatus("IMPORTING...");

    ImportOutcome outcome = ImportOutcome::Done;
    try {
        outcome = ImportRiffs(path);
    } catch (const std::exception& error) {
        DException::Log(DException::FromCurrent());
        mSteps.ShowNotice("Import Failed",
                          "Fretgrove was unable to import " + FileNameOf(path) + ".\n\n" + error.what());
    }
    if (DRiffBridge* bridge = DRiffBridge::Connected(); bridge && outcome == ImportOutcome::Uploading)
        return bridge->FinishImport(); // The bridge reports the end.

    if (DRiffBridge* bridge = DRiffBridge::Current())
        bridge->SetImporting(false);
    if (outcome == ImportOutcome::NoName)
        return ReportNamelessImport();
    mSteps.PostNotBusy("RemoteImportRiff");
    ClearStatus();
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.SendToSelf(MakeMessage(kMsgPopStatus));
}

DPivaneApp::ImportOutcome DPivaneApp::ImportRiffs(const std::string& path)
{
    DRiffArchive archive(path);
    const bool holdsSongLayers = std::ranges::any_of(archive.Riffs(), &ArchivedRiff::isSongLayers);
    const bool replaceSongLayers = holdsSongLayers && MayReplaceSongLayers(path);
    std::map<size_t, std::string> groupFolders;
    int filesToUpload = 0;

    for (const ArchivedRiff& riff : archive.Riffs()) {
        if (riff.isSongLayers && !replaceSongLayers)
            continue;
        // The drum loader releases the window whenever it has loaded an earlier riff's part.
        mSteps.SetBusy(true);
        std::string name = kSongLayersRiffName;
        if (!riff.isSongLayers && !UniqueRiffName(name, /*replaceFolder=*/true))
            return ImportOutcome::NoName;

        // The server keeps each riff's files apart; here duplicates go on sharing theirs.
        DRiffBridge* bridge = DRiffBridge::Connected();
        std::string folder = WorkFolder().RiffFolder(name);
        if (!bridge && !riff.isSongLayers)
            folder = groupFolders.try_emplace(riff.group, folder).first->second;

        const DMessagePtr settings = archive.Unpack(riff, folder);
        if (bridge) {
            bridge->PrepareForNetwork(folder);
            filesToUpload += UsePackedLayers(*settings, riff.prefix, folder);
        }
        settings->ReplaceKeyPrefix(riff.prefix, RiffPathOf(name));
        AddImportedRiff(MakeRiff(name, folder, riff.isSongLayers), settings);
    }
    return filesToUpload > 0 ? ImportOutcome::Uploading : ImportOutcome::Done;
}

bool DPivaneApp::MayReplaceSongLayers(const std::string& path)
{
    // The template and a mix are imported on the program's own account, and hold no song layers.
    const DRiffBay* songLayers = mGraph.switcher->GetSongLayersRiff();
    if (!songLayers || mRendering.IsImportingMix() || path.starts_with(GetResourcesFolder()))
        return false;

    const ScopeGuard busyAgain([this] { mSteps.SetBusy(true); });
    if (const DRiffBridge* bridge = DRiffBridge::Connected();
        bridge && songLayers->GetCreator() != bridge->UserName()) {
        mSteps.ShowNotice("Cannot Replace Song Layers", "You cannot import SongLayers only Jamlace's creator can.");
        return false;
    }
    return mSteps.AskYesOrNo("Replace Song Layers",
                             "There is only one \"SongLayers\" per song.\n"
                             "Do you want to replace it with the one being imported if it exists?\n");
}

void DPivaneApp::AddImportedRiff(const std::shared_ptr<DRiffBay>& riff, const DMessagePtr& settings)
{
    const std::string riffPath = RiffPathOf(riff->Name());
    ValidateRiffSettings(settings, riffPath);

    const std::string title = settings->StringOr(riffPath + kSuffixRiffTitle, riff->Name());
    settings->RemoveItem(riffPath + kSuffixRiffTitle);
    riff->SetTitle(riff->IsSongLayersRiff() ? "SongLayers" : mGraph.switcher->MakeUniqueTitle(title, riff.get()));
    if (!IsSessionConnected())
        PushStatus("LOADING RIFF : " + riff->GetTitle());

    mGraph.switcher->PostAddRiff(riff, settings);
    // The next riff's title must differ from this one's too.
    mSteps.WaitForEngine();
}

/// In a session, a server that twice fails to give a name is taken for lost.
void DPivaneApp::ReportNamelessImport()
{
    std::string name;
    const bool serverIsLost =
        IsSessionConnected() && !UniqueRiffName(name, /*replaceFolder=*/false) && !(mTracker && mTracker->IsQuitting());
    ClearStatus();
    if (serverIsLost) {
        mSong.saveSuppressed = true;
        mSteps.SendToSelf(DNetworkLooper::MakeLossMessage(*this, kErrorSessionFailed));
    } else {
        mSteps.SetBusy(false);
        PushStatus("IMPORT FAILED");
    }
}

// Export.

void DPivaneApp::RemoteSaveRiff(const DMessagePtr&)
{
    PushStatus("EXPORTING RIFF...");
    DExportDialog dialog;
    dialog.ShowBlocking(GetMainWindow());
    if (dialog.Result() == DDialogResult::Help)
        OpenHelp("/Import_and_Export_Riffs");

    try {
        if (dialog.Result() == DDialogResult::Yes && Export(dialog.Option()))
            return;
    } catch (const DException& error) {
        DException::Log(error);
        mSteps.ShowNotice("Error", error.Message());
    }
    mSteps.PostNotBusy("RemoteSaveRiff");
    PopStatus();
}

bool DPivaneApp::Export(DExportOption option)
{
    WaitForTakes();
    if (option == DExportOption::CurrentRiffToWav)
        return ExportCurrentRiffToWAV();
    if (option == DExportOption::AllRiffsToWav)
        return ExportAllRiffsToWAV();
    ExportRiffToFGR();
    return false;
}

void DPivaneApp::ExportRiffToFGR()
{
    const std::string path =
        ShowSaveDialog("Save a Riff", GetUserPath(kPrefRiffPath), "*.fgr", "Riff files", GetMainWindow());
    if (path.empty())
        return mSteps.PostNotBusy("ExportRiffToFGR");
    SetUserPath(kPrefRiffPath, FolderOf(path));
    const DRiffBay* riff = mGraph.switcher->GetCurrentRiff();
    if (!riff)
        return;

    // Away from the riff's folder, where the name might be that of a duplicate's riff file.
    const std::string staging = NewTemporaryPath() + "/";
    DPath::CreateFolder(staging);
    const ScopeGuard cleanUp([&] { DPath::Delete(staging); });
    const std::string riffFile = staging + ExportedRiffName(*riff, path) + kRiffMessageExtension;
    SaveRiff(MakeMessage(kMsgData, {{kKeyRiff, riff}, {kKeyPath, riffFile}}));
    PackRiff(riffFile, GetSongWorkFolder(), path);
}

} // namespace marrowfen
