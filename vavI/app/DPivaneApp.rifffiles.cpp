// Riffs on their way into and out of the song, as exported riff files. Jobs, all of them.

#include "app/DPivaneApp.h"

#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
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

namespace marrowfen {

namespace {

/// The name of the riff file inside an export, by which an import knows the song layers.
std::string ExportedRiffName(const DRiffBay& riff, const std::string& destination)
{
    // The song layers keep their fixed name whatever file was chosen, because LoadRiff knows them
    // by that base name.
    if (riff.IsSongLayersRiff())
        return kSongLayersRiffName;
    const std::string name = BaseNameOf(destination);
    // An ordinary riff takes the name the musician typed, so saving riff3 as "Verse.fgr" packs it
    // as "Verse". If the typed name is empty or is the one reserved for the song layers, the
    // riff's own name is used, so that an import does not take it for song layers.
    return name.empty() || name == kSongLayersRiffName ? riff.Name() : name;
}

} // namespace

// Import.

void DPivaneApp::OpenRiff(const DMessagePtr& message)
{
    const auto given = message->FindString(kKeyFileToImport);
    // The search for a device runs only when the message names no file. A device found this way
    // replaces the file dialog altogether.
    if (const DMobileDevice device = given ? DMobileDevice() : FindMobileDevice(); !device.host.empty()) {
        PushStatus("IOS DEVICE DETECTED WAITING...");
        return iOSDeviceImport(device.Address());
    }
    const std::string path = given ? *given : mRiffImport.ChooseFile();
    // A cancelled dialog gives an empty path and ends here too, with the busy state taken back.
    if (path.empty() || !DPath::Exists(path) || !CheckDiskSpace()) {
        PopStatus();
        return mSteps.SetBusy(false);
    }
    RemoteImportRiff(path);
    MarkModified(Path());
}

void DPivaneApp::RemoteImportRiff(const std::string& path)
{
    mSteps.SetBusy(true);
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->SetImporting(true);
    PushStatus("IMPORTING...");

    // Starting from Done means that an import that throws still goes through the ordinary ending
    // below, which clears the bridge's flag, the status and the busy state.
    DRiffImport::Outcome outcome = DRiffImport::Outcome::Done;
    try {
        outcome = mRiffImport.Import(path);
    } catch (const std::exception& error) {
        DException::Log(DException::FromCurrent());
        mSteps.ShowNotice("Import Failed",
                          "Fretgrove was unable to import " + FileNameOf(path) + ".\n\n" + error.what());
    }
    // Nothing here takes back the busy state, the status or the importing flag on this path, since
    // the upload is still under way when the job ends.
    if (DRiffBridge* bridge = DRiffBridge::Connected(); bridge && outcome == DRiffImport::Outcome::Uploading)
        return bridge->FinishImport(); // The bridge reports the end.

    // This asks for the current bridge and not a connected one, so that clearing the flag does not
    // depend on the connection having lasted through the import.
    if (DRiffBridge* bridge = DRiffBridge::Current())
        bridge->SetImporting(false);
    if (outcome == DRiffImport::Outcome::NoName)
        return ReportNamelessImport();
    mSteps.PostNotBusy("RemoteImportRiff");
    ClearStatus();
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.SendToSelf(MakeMessage(kMsgPopStatus));
}

/// In a session, a server that twice fails to give a name is taken for lost.
void DPivaneApp::ReportNamelessImport()
{
    std::string name;
    // The second attempt is only a probe, and the name it yields is dropped. It is skipped outside
    // a session, and a tracker that is quitting does not count as a loss.
    const bool serverIsLost =
        IsSessionConnected() && !UniqueRiffName(name, /*replaceFolder=*/false) && !(mTracker && mTracker->IsQuitting());
    ClearStatus();
    if (serverIsLost) {
        // With this set, AskToSaveIfDirty lets the song go without a question, and MaySaveSong
        // first asks about leaving the session.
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
        // True from Export leaves at once with the busy state and status untouched. False, any
        // other answer and a caught exception all reach the two lines at the end, which take them
        // back.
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
    // Takes still being written have to reach the disk first, or an export could miss the end of a
    // recording.
    mSession.WaitForTakes();
    if (option == DExportOption::CurrentRiffToWav)
        return ExportCurrentRiffToWAV();
    if (option == DExportOption::AllRiffsToWav)
        return ExportAllRiffsToWAV();
    // The riff file is complete when this call returns, so false lets RemoteSaveRiff end the busy
    // state.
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
    // The guard removes the folder after PackRiff has returned, and also when saving or packing
    // throws.
    const ScopeGuard cleanUp([&] { DPath::Delete(staging); });
    const std::string riffFile = staging + ExportedRiffName(*riff, path) + kRiffMessageExtension;
    // Naming the riff keeps SaveRiff from looking up the current one again, and naming the path
    // overrides its default place in the riff's own folder.
    SaveRiff(MakeMessage(kMsgData, {{kKeyRiff, riff}, {kKeyPath, riffFile}}));
    PackRiff(riffFile, GetSongWorkFolder(), path);
}

} // namespace marrowfen
