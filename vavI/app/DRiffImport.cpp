/*
 * Brings the riffs of an archive into the open song, one after another. Import opens the archive,
 * settles whether song layers may be replaced, and then gives each riff a name and a folder,
 * unpacks it, renames its keys and passes it to Add. Add settles the title, posts the riff to the
 * switcher and waits for the engine before the next one is begun. While a bridge is connected, the
 * layers are also prepared for the network.
 */
#include "app/DRiffImport.h"

#include "app/AppMessages.h"
#include "app/DAudioGraph.h"
#include "app/DPivaneApp.h"
#include "app/DRiffArchive.h"
#include "app/DSongSession.h"
#include "app/DUserPaths.h"
#include "app/RiffSettings.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/PathNames.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "windowing/DApplication.h"
#include "windowing/dialogs/DFileDialog.h"

#include <algorithm>
#include <map>

namespace marrowfen {

namespace {

bool IsSessionConnected()
{
    return DCollaboration::Current()->IsConnected();
}

} // namespace

DRiffImport::DRiffImport(DApplication& app, const DAudioGraph& graph, DSongSession& session,
                         const DUserPaths& userPaths, Calls calls)
    : mApp(app), mGraph(graph), mSession(session), mUserPaths(userPaths), mCalls(std::move(calls))
{
}

std::string DRiffImport::ChooseFile()
{
    const bool shared = IsSessionConnected();
    const std::string path =
        ShowOpenDialog("Import Riff", mUserPaths.Get(kPrefRiffPath), shared ? "*.fgr" : "*.fgr;*.fgs",
                       shared ? "Riff files." : "Riff files, or Fretgrove Songs.", mApp.GetMainWindow());
    // A cancelled dialog leaves the remembered folder alone.
    if (!path.empty())
        mUserPaths.Set(kPrefRiffPath, FolderOf(path));
    return path;
}

DRiffImport::Outcome DRiffImport::Import(const std::string& path)
{
    DRiffArchive archive(path);
    const bool holdsSongLayers = std::ranges::any_of(archive.Riffs(), &ArchivedRiff::isSongLayers);
    // Asked before the loop, so the user answers at most once per import, and not at all when the
    // archive has no song layers.
    const bool replaceSongLayers = holdsSongLayers && MayReplaceSongLayers(path);
    std::map<size_t, std::string> groupFolders;
    int filesToUpload = 0;

    for (const ArchivedRiff& riff : archive.Riffs()) {
        // Refused song layers are passed over, and the other riffs are still imported.
        if (riff.isSongLayers && !replaceSongLayers)
            continue;
        // The drum loader releases the window whenever it has loaded an earlier riff's part.
        mCalls.setBusy(true);
        std::string name = kSongLayersRiffName;
        // The call may change the name. When it fails, riffs added in earlier rounds stay in the
        // song.
        if (!riff.isSongLayers && !mCalls.uniqueRiffName(name, /*replaceFolder=*/true))
            return Outcome::NoName;

        // The server keeps each riff's files apart; here duplicates go on sharing theirs.
        DRiffBridge* bridge = DRiffBridge::Connected();
        std::string folder = mSession.WorkFolder().RiffFolder(name);
        // The first riff of a group records its folder and later ones get that same one. If A and
        // its duplicate B are both in group 0, B also uses A's folder, where Unpack finds the
        // files already extracted.
        if (!bridge && !riff.isSongLayers)
            folder = groupFolders.try_emplace(riff.group, folder).first->second;

        const DMessagePtr settings = archive.Unpack(riff, folder);
        if (bridge) {
            bridge->PrepareForNetwork(folder);
            filesToUpload += UsePackedLayers(*settings, riff.prefix, folder);
        }
        // The keys take the new riff's path only now, because UsePackedLayers still looks them up
        // under the archive's prefix.
        settings->ReplaceKeyPrefix(riff.prefix, DPivaneApp::RiffPathOf(name));
        Add(mCalls.makeRiff(name, folder, riff.isSongLayers), settings);
    }
    if (!archive.LeftOut().empty())
        mCalls.showNotice("Layers Left Out", "Some layers of " + FileNameOf(path) +
                                                 " could not be imported, and are left out:\n" + archive.LeftOut());
    return filesToUpload > 0 ? Outcome::Uploading : Outcome::Done;
}

bool DRiffImport::MayReplaceSongLayers(const std::string& path)
{
    // The template and a mix are imported on the program's own account, and hold no song layers.
    const DRiffBay* songLayers = mGraph.switcher->GetSongLayersRiff();
    // A false answer here is silent: the archive's song layers are skipped without a message.
    if (!songLayers || mCalls.isImportingMix() || path.starts_with(GetResourcesFolder()))
        return false;

    // Makes the window busy again on both ways out below, once the message box has been answered.
    const ScopeGuard busyAgain([this] { mCalls.setBusy(true); });
    // In a shared song only the creator of the present song layers may replace them.
    if (const DRiffBridge* bridge = DRiffBridge::Connected();
        bridge && songLayers->GetCreator() != bridge->UserName()) {
        mCalls.showNotice("Cannot Replace Song Layers", "You cannot import SongLayers only Jamlace's creator can.");
        return false;
    }
    return mCalls.askYesOrNo("Replace Song Layers",
                             "There is only one \"SongLayers\" per song.\n"
                             "Do you want to replace it with the one being imported if it exists?\n");
}

void DRiffImport::Add(const std::shared_ptr<DRiffBay>& riff, const DMessagePtr& settings)
{
    // The same path that Import gave the keys, so the lookups below find them.
    const std::string riffPath = DPivaneApp::RiffPathOf(riff->Name());
    mCalls.validateRiffSettings(settings, riffPath);

    const std::string title = settings->StringOr(riffPath + kSuffixRiffTitle, riff->Name());
    // The title is taken out, so the posted settings do not carry the old one beside the title set
    // on the riff, which may differ to be unique.
    settings->RemoveItem(riffPath + kSuffixRiffTitle);
    riff->SetTitle(riff->IsSongLayersRiff() ? "SongLayers" : mGraph.switcher->MakeUniqueTitle(title, riff.get()));
    if (!IsSessionConnected())
        mApp.PushStatus("LOADING RIFF : " + riff->GetTitle());

    mGraph.switcher->PostAddRiff(riff, settings);
    // The next riff's title must differ from this one's too.
    mCalls.waitForEngine();
}

} // namespace marrowfen
