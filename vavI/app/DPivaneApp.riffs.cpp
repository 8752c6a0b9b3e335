// Making, copying, deleting, loading and saving the song's riffs. Jobs, unless the header says otherwise.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "app/RiffSettings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "network/ServiceAddresses.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/song/DRiffBrickView.h"
#include "windowing/WebPages.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kRiffTemplateFile[] = "default.fgr";

/// Empty when the server gives none, or one that could not be an ordinary riff's.
std::string AskServerForRiffName(DRiffBridge& bridge)
{
    const DMessagePtr reply = bridge.CallRemote("newriffname", MakeMessage(kMsgRemoteCall));
    const std::string name = reply ? reply->StringOr(kKeyRiffName) : std::string();
    // The reserved name is refused because LoadRiff would treat such a riff as the song layers the
    // next time the song is opened.
    return DSharedSong::IsRiffName(name) && name != kSongLayersRiffName ? name : std::string();
}

std::string DescribeOwnership(DRiffLayerBay& layer)
{
    const std::string creator = layer.GetCreator();
    const std::string original = layer.GetOriginalCreator();
    // The result completes "created by". With original creator A and present creator B it reads "A
    // and owned by B"; when both are the same, the name appears once.
    return original == creator ? creator : original + " and owned by " + creator;
}

} // namespace

// Names.

bool DPivaneApp::UniqueRiffName(std::string& name, bool replaceFolder)
{
    // In a session only the server hands out names, so a missing or already used one is a failure
    // and no local name is tried. The caller's string is then left as it was.
    if (DRiffBridge* bridge = DRiffBridge::Connected()) {
        const std::string given = AskServerForRiffName(*bridge);
        if (given.empty() || IsRiffNameTaken(given))
            return false;
        name = given;
    } else {
        // The counter moves on with every attempt. At 3, with riff3 taken, the loop settles on
        // riff4 and leaves the counter at 5, so a later call does not try those two again.
        do
            name = "riff" + std::to_string(mSong.riffCounter++);
        while (IsRiffNameTaken(name));
    }

    const std::string folder = GetRiffListPath() + name;
    // The name has just been found free, so no riff of the song lives in this folder. Deleting it
    // clears out leftover files; without the flag they stay beside the new riff's.
    if (replaceFolder)
        DPath::Delete(folder);
    return DPath::CreateFolder(folder);
}

/// A duplicate lives in the folder of its original, whose name therefore stays taken after the original has gone.
bool DPivaneApp::IsRiffNameTaken(const std::string& name) const
{
    // Say riff4 is a duplicate of riff3, and riff3 is then deleted. No node is called riff3 any
    // more, yet riff4's files are in that folder, and reusing the name with replaceFolder would
    // delete them.
    const auto livesThere = [&](const DRiffBay* riff) { return GetFolderName(riff->GetFolder()) == name; };
    return FindNode(RiffPathOf(name)) || std::ranges::any_of(mGraph.switcher->GetRiffs(), livesThere);
}

// The result serves both as the path of the riff's node and as the prefix of its keys in a
// settings message, so riff3 becomes ".app.lb.riff3" in both.
std::string DPivaneApp::RiffPathOf(const std::string& name)
{
    return ".app.lb." + name;
}

// The riff made here is not yet part of the song. The caller hands it to the switcher along with
// its settings.
std::shared_ptr<DRiffBay> DPivaneApp::MakeRiff(const std::string& name, const std::string& folder, bool songLayers)
{
    return std::make_shared<DRiffBay>(name, mJobs.FileLoop(), GetSongWorkFolder(), folder, mGraph.monitor.get(),
                                      kLayerLimit, songLayers, mUseFloat);
}

DRiffBay* DPivaneApp::RiffNamedBy(const DMessage& message) const
{
    // A message that names a riff is not answered with the current one, even if the named riff
    // cannot be found. Callers have to be ready for null, as there may be no current riff either.
    return message.Has(kKeyRiff) ? message.GetNode<DRiffBay>(kKeyRiff) : mGraph.switcher->GetCurrentRiff();
}

// New riffs.

void DPivaneApp::NewRiff(const DMessagePtr& message)
{
    const auto status = ShowStatus("CREATING NEW RIFF...");
    // Until it is dismissed, the guard takes the loading mark off the brick on any way out, an
    // exception included.
    ScopeGuard giveUp([&] { ClearBrickLoading(message); });
    std::string name;
    if (!UniqueRiffName(name, /*replaceFolder=*/true))
        return;

    DRiffBay* current = mGraph.switcher->GetCurrentRiff();
    // The song layers are no model for an ordinary riff, so with them selected, or with nothing
    // selected, the default riff is used.
    if (current && !current->IsSongLayersRiff())
        AddRiffLike(*current, name, message);
    else
        AddDefaultRiff(name);
    giveUp.Dismiss();
    MarkModified(Path());
}

void DPivaneApp::AddDefaultRiff(const std::string& name)
{
    // The template goes through the ordinary import. The given name is used only when there is no
    // template.
    if (const std::string pattern = GetResourcesFolder() + kRiffTemplateFile; DPath::Exists(pattern))
        return RemoteImportRiff(pattern);

    const auto riff = MakeRiff(name, mSession.WorkFolder().RiffFolder(name), /*songLayers=*/false);
    // Adding is posted before selecting, so the switcher already has the riff when it is asked to
    // select it. The wait then holds the job until the engine has caught up.
    mGraph.switcher->PostAddRiff(riff, MakeMessage(kMsgReadMeta));
    mGraph.switcher->PostSelectRiff(riff.get());
    mSteps.WaitForEngine();
}

void DPivaneApp::AddRiffLike(DRiffBay& model, const std::string& name, const DMessagePtr& command)
{
    const auto riff = MakeRiff(name, mSession.WorkFolder().RiffFolder(name), /*songLayers=*/false);
    // The position is set before the riff is posted, so it does not first appear in another place.
    if (const auto place = RequestedPlace(*command))
        riff->SetListPosition(place->column, place->row);

    const DMessagePtr settings = BackingSettingsOf(model);
    // The order matters here. The settings still carry the model's path as key prefix, so they are
    // checked under it, and the lead-in's values are added before the rename so that they move as
    // well. From riff1 to riff2, ".app.lb.riff1" at the start of a key becomes ".app.lb.riff2".
    ValidateRiffSettings(settings, model.Path());
    model.LeadInNode().WriteMeta(settings);
    settings->ReplaceKeyPrefix(model.Path(), RiffPathOf(name));
    mGraph.switcher->PostAddRiff(riff, settings);
    mSteps.WaitForEngine();

    // The layer is sent only after the wait, when the new riff has been taken in. A copy of the
    // command is sent because its kind is changed, and the caller still holds the original.
    if (command->Has(kKeyCopyLayer)) {
        const auto layer = std::make_shared<DMessage>(*command);
        layer->SetWhat(kMsgAddLayer);
        SendMessage(riff->GetRecorder(), layer);
    }
}

void DPivaneApp::CopyRiff(const DMessagePtr& message)
{
    ScopeGuard giveUp([&] { ClearBrickLoading(message); });
    // The checks on the source come before UniqueRiffName, so a refused copy uses up no name and
    // makes no folder.
    DRiffBay* source = RiffNamedBy(*message);
    if (!source)
        return;
    if (source->IsSongLayersRiff())
        return mSteps.ShowNotice("Cannot Duplicate SongLayers",
                                 "Cannot duplicate the SongLayers. Please select a riff to duplicate.");

    const auto status = ShowStatus("COPYING RIFF...");
    std::string name;
    if (!UniqueRiffName(name, /*replaceFolder=*/true))
        return;
    AddDuplicate(*source, name, *message);
    giveUp.Dismiss();
    MarkModified(Path());
}

void DPivaneApp::AddDuplicate(DRiffBay& source, const std::string& name, const DMessage& command)
{
    // The copy opens the source's layer files, and reads their lengths from the disk.
    mSession.WaitForTakes();
    const auto copy = std::make_shared<DRiffBay>(source, name);
    copy->SetLayerIndexes(source.GetLayerIndexes(), /*force=*/false);
    // The title is settled before the settings are built, since they are given the copy's title
    // and not the source's.
    copy->SetTitle(mGraph.switcher->MakeUniqueTitle(source.GetTitle(), copy.get()));
    const auto place = RequestedPlace(command);
    if (place)
        copy->SetListPosition(place->column, place->row);

    const DMessagePtr settings = DuplicateSettingsOf(source, copy->GetTitle(), place);
    // As in AddRiffLike, the check uses the source's path because the keys are renamed only on the
    // next line.
    ValidateRiffSettings(settings, source.Path());
    settings->ReplaceKeyPrefix(source.Path(), RiffPathOf(name));
    mGraph.switcher->PostRiffMessage(copy, settings);
    mSteps.WaitForEngine();
}

void DPivaneApp::ClearBrickLoading(const DMessagePtr& message)
{
    if (!message->Has(kKeyBrickView))
        return;
    // The view is touched in a posted call and not in the job itself. The lambda shares the
    // message and looks the brick up when it runs, so a brick that has gone by then is skipped.
    Post([message] {
        if (auto* brick = message->GetNode<DRiffBrickView>(kKeyBrickView))
            brick->ClearLoading();
    });
}

bool DPivaneApp::CheckCreatorAccount()
{
    // Outside a session there is no account to check, and riffs may be made freely. Without a
    // premium account the answer is false even if the musician goes on to the store page.
    const DRiffBridge* bridge = DRiffBridge::Connected();
    if (!bridge || bridge->IsPremium())
        return true;
    if (mSteps.AskYesOrNo("Cannot create riff",
                          "You must have a creator account to create riffs.  Would you like to learn more?"))
        OpenURLInBrowser(StoreUrl());
    return false;
}

// Deleting.

bool DPivaneApp::BelongsToAnotherMusician(const std::string& creator) const
{
    // Outside a session this is false for every creator, so a local song can be edited whoever
    // made its parts.
    return mTracker && IsSessionConnected() && mTracker->UserName() != creator;
}

void DPivaneApp::DeleteRiff(const DMessagePtr& message)
{
    const auto status = ShowStatus("DELETING RIFF...");
    DRiffBay* riff = RiffNamedBy(*message);
    if (!riff)
        return;

    // The refusals come before the question, so the musician is not asked to confirm something
    // that will not be done.
    if (riff->IsSongLayersRiff()) {
        mSteps.ShowNotice("Cannot Delete SongLayers", "Please use the Delete All button to clear the SongLayers.");
    } else if (const std::string creator = riff->GetCreator(); BelongsToAnotherMusician(creator)) {
        mSteps.ShowNotice("Cannot Delete Riff", "This riff was created by " + creator + ", you cannot delete it.");
    } else {
        // In a shared song the riff may go while the question is open.
        const DNodeRef stillThere(riff);
        if (mSteps.AskYesOrNo("Confirm Delete Riff",
                              "Are you sure you want to delete this riff?  It will be gone forever..."))
            mGraph.switcher->PostRemoveRiff(stillThere.Get<DRiffBay>(), kLocalOrigin);
    }
    MarkModified(Path());
    mSteps.WaitForEngine();
}

void DPivaneApp::DeleteLayer(const DMessagePtr& message)
{
    auto* layer = message->GetNode<DRiffLayerBay>(kKeyTarget);
    if (!layer)
        return;
    // A layer without a creator passes this check, as there is nobody to name as its owner.
    if (const std::string creator = layer->GetCreator(); !creator.empty() && BelongsToAnotherMusician(creator))
        return mSteps.ShowNotice("Cannot Delete Layer", "This layer was created by " + DescribeOwnership(*layer) +
                                                            ", you cannot delete it.\n");
    if (layer->IsLocked())
        return mSteps.ShowNotice(
            "Cannot Delete Layer",
            "The layer you are trying to delete is locked.  You have to unlock this layer first.\n");

    DMessageDialog question(DMessageType::Suppressible, "DeleteLayer",
                            "Are you sure you want to delete this layer?  It will be gone forever!\n");
    question.ShowBlocking(GetMainWindow());
    if (question.Result() != DDialogResult::Yes)
        return;
    // The target is looked up afresh because it may have gone while the question was open. The
    // layer receives the original message and carries out the deletion itself.
    SendMessage(message->GetNode(kKeyTarget), message);
    MarkModified(Path());
}

void DPivaneApp::DuplicateLayer(const DMessagePtr& message)
{
    DNode* layer = message->GetNode(kKeyTarget);
    if (!layer)
        return;
    // As with deleting, the layer does the work when the message reaches it.
    SendMessage(layer, message);
    MarkModified(Path());
}

// The riff files of the work folder.

DRiffBay* DPivaneApp::LoadRiff(const std::string& path, const DMessagePtr& settings)
{
    const std::string name = BaseNameOf(path);
    const std::string riffPath = RiffPathOf(name);
    // Either sign is enough: the reserved file name, or a mark inside the settings.
    const bool songLayers = name == kSongLayersRiffName || HasSongLayersMark(*settings);
    // The keys in the file begin with the bare name, so ".riff3" becomes ".app.lb.riff3" here.
    // This must come before the title is read and the settings are checked, as both look under the
    // full path.
    settings->ReplaceKeyPrefix("." + name, riffPath);
    settings->SetWhat(kMsgReadMeta);
    const std::string title = settings->StringOr(riffPath + kSuffixRiffTitle);

    if (!songLayers)
        PushStatus("LOADING RIFF : " + title);
    // The condition mirrors the push above, so that song layers, which show no status, do not pop
    // somebody else's.
    const ScopeGuard popStatus([&] {
        if (!songLayers)
            PopStatus();
    });

    const auto riff = MakeRiff(name, FolderOf(path), songLayers);
    ValidateRiffSettings(settings, riffPath);
    if (!songLayers && !title.empty()) {
        riff->SetTitle(mGraph.switcher->MakeUniqueTitle(title, riff.get()));
        // Two riffs may have been saved with the same title. The changed one is written back into
        // the settings, or reading them would bring the old title back.
        settings->SetString(riffPath + kSuffixRiffTitle, riff->GetTitle());
    }
    // The song's riff is selected once all are in.
    mGraph.switcher->PostAddRiff(riff, settings, /*shown=*/false);
    // The caller gets a bare pointer and no share in the ownership.
    return riff.get();
}

void DPivaneApp::SaveRiff(const DMessagePtr& message)
{
    if (DRiffBay* riff = RiffNamedBy(*message))
        WriteRiffFile(*riff, message->StringOr(kKeyPath, riff->GetFolder() + riff->Name() + kRiffMessageExtension));
}

void DPivaneApp::SaveAllRiffs()
{
    const auto status = ShowStatus("SAVING RIFFS...");
    for (DRiffBay* riff : mSession.RiffsOfSong()) {
        const auto riffStatus = ShowStatus("SAVING RIFF: " + riff->GetTitle());
        // The riff is named in the message, so the selection plays no part and need not change
        // during the loop.
        SaveRiff(MakeMessage(kMsgData, {{kKeyRiff, riff}}));
    }
}

void DPivaneApp::ValidateRiffSettings(const DMessagePtr& settings, const std::string& riffPath)
{
    // The path must be the one the keys carry at the moment of the call: the source's when
    // copying, since the rename follows, and the riff's own when loading. A session can change
    // which backing counts as usable.
    ReplaceUnusableBacking(*settings, riffPath, IsSessionConnected());
}

} // namespace marrowfen
