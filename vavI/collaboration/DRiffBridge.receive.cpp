// The song and the other musicians' changes, as they come from the server. None of it is trusted.

#include "collaboration/DRiffBridge.h"

#include "collaboration/SharedValues.h"
#include "effects/EffectsMessages.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "network/transport/DFileReceiver.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"

#include <algorithm>

namespace marrowfen {

namespace {

/// No client has this number.
constexpr int64_t kServerOrigin = INT64_MAX;

std::optional<int> LayerNumberIn(const DMessage& message)
{
    // Compared at 64 bits before it is narrowed: 4294967296 would become layer 0 as a 32-bit int,
    // but here it is out of range. A missing number becomes -1 and is refused too.
    const int64_t number = message.Int64Or(kKeyLayerId, -1);
    return number >= 0 && number < kLayersPerRiff ? std::optional<int>(number) : std::nullopt;
}

} // namespace

void DRiffBridge::MessageReceived(const DMessagePtr& message)
{
    static constexpr std::pair<int32_t, void (DRiffBridge::*)(const DMessage&)> kHandlers[] = {
        {kMsgBeginSync, &DRiffBridge::ReceiveFileCount},
        {kMsgEndSync, &DRiffBridge::ReceiveEndOfSong},
        {kMsgMusicianJoined, &DRiffBridge::ReceiveMusician},
        {kMsgMusicianLeft, &DRiffBridge::ReceiveMusician},
        {kMsgValueChanged, &DRiffBridge::ReceiveValues},
        {kMsgReadMeta, &DRiffBridge::ReceiveValues},
        {kMsgServerSongPlaylist, &DRiffBridge::ReceivePlaylist},
        {kMsgRiffAdded, &DRiffBridge::ReceiveRiff},
        {kMsgRiffRemoved, &DRiffBridge::ReceiveRiffRemoval},
        {kMsgAddLayer, &DRiffBridge::ReceiveLayer},
        {kMsgAddLayerRequest, &DRiffBridge::ReceiveLayerRequest},
        {kMsgRemoveLayerRequest, &DRiffBridge::ReceiveLayerRequest},
        {kMsgDeleteLayerRequest, &DRiffBridge::ReceiveLayerRequest},
        {kMsgLayerMessage, &DRiffBridge::ReceiveLayerRequest},
    };

    // Before the session and after it, the open song is none of the server's business.
    if (!IsConnected() || ActiveRiffBridge() != this)
        return;
    mApplyingServerChanges = true;
    // The guard lowers the flag even when a handler throws; otherwise later local changes would
    // run with it still set.
    const ScopeGuard done([this] { mApplyingServerChanges = false; });
    for (const auto& [code, handler] : kHandlers)
        if (code == message->What())
            (this->*handler)(*message);
}

/// Never one that the song would take for a change made here, and report back.
int64_t DRiffBridge::OriginOf(const DMessage& message) const
{
    // For client 7, an id of 9 is kept, while 7, 0, a negative one or none at all becomes
    // kServerOrigin.
    const int64_t client = message.Int64Or(kKeyClientId, 0);
    return client > 0 && client != ClientId() ? client : kServerOrigin;
}

void DRiffBridge::ReceiveFileCount(const DMessage& message)
{
    // With 0 or less, FileReceived announces no progress.
    mFilesExpected = message.Int64Or(kKeyFileCount, 0);
}

void DRiffBridge::ReceiveEndOfSong(const DMessage&)
{
    // In a turn of its own, behind the song's notices of what was built.
    Post([this] { FinishDownload(); });
}

void DRiffBridge::ReceiveMusician(const DMessage& message)
{
    // A surplus departure leaves the count at 0, as the larger of -1 and 0.
    mMusicianCount = std::max(mMusicianCount + (message.What() == kMsgMusicianJoined ? 1 : -1), 0);
    const std::string musician = FirstBytes(message.StringOr(kKeyMusician), kLongestName);
    SendMessageTo(kPathApp, MakeMessage(message.What(), {{kKeyMusician, musician}}));
}

void DRiffBridge::ReceiveValues(const DMessage& message)
{
    const auto apply = message.What() == kMsgReadMeta ? ApplyRemoteBackup : ApplyRemoteValues;
    mSong.Visit(message.StringOr(kKeyRiffName), [&](DRiffBay& riff) { apply(riff, message); });
}

void DRiffBridge::ReceivePlaylist(const DMessage& message)
{
    const DMessagePtr edits = ValuesBelow(message, kServerSongPath);
    edits->SetWhat(kMsgServerSongPlaylist);
    SendMessage(&mSong.Switcher(), edits);
    // The switcher must have carried out the edits before the playlist is read back, or the old
    // one would be recorded as the server's.
    mSong.WaitForEngine();
    mSharedPlaylist = CurrentPlaylist()->ToMetaText();

    // The application takes a playlist that has been read for a song being loaded, and locks the window.
    if (!mSynchronising && !mImporting)
        SendMessageTo(kPathApp, MakeMessage(kMsgUnlockWindow, {{kKeySource, "DRiffBridge::ReceivePlaylist"}}));
}

void DRiffBridge::ReceiveRiff(const DMessage& message)
{
    const std::string name = message.StringOr(kKeyRiffName);
    // The name is checked before mMakeRiff makes a folder for it, and a riff that the song already
    // has is left as it is.
    if (!DSharedSong::IsRiffName(name) || std::ranges::count(mSong.Names(), name) > 0)
        return;
    const DMessagePtr values = ValuesWithoutLayers(message, DSharedSong::RiffPath(name));
    // BridgeRiff takes values without an id for the user's own, so the origin is written in before
    // the riff is added.
    values->SetInt64(kKeyClientId, OriginOf(message));

    std::shared_ptr<DRiffBay> riff = mMakeRiff(name, values);
    riff->SetCreator(FirstBytes(message.StringOr(kKeyCreator), kLongestName));
    mSong.Switcher().PostAddRiff(std::move(riff), values);
    // The riff must be in the song before ReserveLayer looks it up by name. During the download
    // that call only marks the recorder, and FinishDownload makes the request.
    mSong.WaitForEngine();
    ReserveLayer(name);
}

void DRiffBridge::ReceiveRiffRemoval(const DMessage& message)
{
    const std::string name = message.StringOr(kKeyRiffName);
    const int64_t origin = OriginOf(message);
    // The riff's layers are forgotten, whatever their numbers, so that a file still on its way is
    // not opened for a later riff of the same name.
    std::erase_if(mRemoteLayers, [&](const auto& layer) { return layer.first.first == name; });
    mSong.Visit(name, [&](DRiffBay& riff) { mSong.Switcher().PostRemoveRiff(&riff, origin); });
    mSong.WaitForEngine();
    mSharedPlaylist = CurrentPlaylist()->ToMetaText();
}

// The strip is set at once, so that changes which overtake the file are not undone when it comes.
void DRiffBridge::ReceiveLayer(const DMessage& message)
{
    const std::string name = message.StringOr(kKeyRiffName);
    const std::string file = message.StringOr(kKeyFileName);
    const std::optional<int> number = LayerNumberIn(message);
    // These checks come before anything is stored or applied, and the file name is tested before
    // it is joined to RootPath().
    if (!number || !mSong.IsOnServer(name) || !DFileReceiver::IsFileName(file))
        return;
    mSong.Visit(name, [&](DRiffBay& riff) { ApplyRemoteStrip(riff, *number, message); });

    const LayerId layer{name, *number};
    // A later notice for the same layer replaces the entry. It stays after the file has been
    // opened, and FileReceived finds a file's layers by it.
    mRemoteLayers[layer] = MakeMessage(kMsgAddLayer, {{kKeyLayerId, *number},
                                                      {kKeyRiffPath, DSharedSong::RiffPath(name)},
                                                      {kKeyFullPath, file},
                                                      {kKeyStartOffset, message.Int64Or(kKeyStartOffset, 0)},
                                                      {kKeyCreator, message.StringOr(kKeyCreator)},
                                                      {kKeyClientId, OriginOf(message)}});
    // The insertion reports true only for a path that is new to the set, so a repeated notice adds
    // no second line to the folder's list.
    if (mSharedFiles.insert(RootPath() + file).second)
        NoteOnServer(RootPath() + file);
    // The file may be there before its notice; FileReceived then found no layer for it, so it is
    // opened here. Otherwise FileReceived opens it when it comes.
    if (DPath::IsFile(RootPath() + file))
        OpenLayerFile(layer, mRemoteLayers[layer]);
}

void DRiffBridge::FileReceived(const std::string& path, const DMessagePtr&)
{
    if (!IsConnected())
        return;
    // More than one layer may name the same file, so the search goes on after a match.
    for (const auto& [layer, description] : mRemoteLayers)
        if (RootPath() + description->StringOr(kKeyFullPath) == path)
            OpenLayerFile(layer, description);
    // With 4 files expected the first gives 25 percent and the fourth 100; further files are no
    // longer counted.
    if (mDownloading && mFilesReceived < mFilesExpected)
        AnnounceProgress(100.0f * ++mFilesReceived / mFilesExpected);
}

/// A layer that is there already, from the copy that an earlier session left, only changes over to the new file.
void DRiffBridge::OpenLayerFile(const LayerId& layer, const DMessagePtr& description)
{
    const std::string path = RootPath() + description->StringOr(kKeyFullPath);
    // A copy, because the code may be changed for this one request while the entry in
    // mRemoteLayers must remain a kMsgAddLayer.
    const auto request = std::make_shared<DMessage>(*description);
    mSong.Visit(layer.first, [&](DRiffBay& riff) {
        DRiffRecorderBay& recorder = *riff.GetRecorder();
        if (recorder.HasSlot(layer.second) && recorder.GetLayerSlot(layer.second)->FilePath() == path)
            request->SetWhat(kMsgLayerFileArrived);
        recorder.Handle(request);
    });
}

void DRiffBridge::ReceiveLayerRequest(const DMessage& message)
{
    const std::string name = message.StringOr(kKeyRiffName);
    const std::optional<int> number = LayerNumberIn(message);
    if (!number)
        return;
    // Built anew from the known fields, so nothing else in the server's message reaches the riff.
    const DMessagePtr request = MakeMessage(message.What(), {{kKeyLayerId, *number},
                                                             {kKeyRiffPath, DSharedSong::RiffPath(name)},
                                                             {kKeyCreator, message.StringOr(kKeyCreator)},
                                                             {kKeyLayerText, message.StringOr(kKeyLayerText)},
                                                             {kKeyClientId, OriginOf(message)}});
    mSong.Visit(name, [&](DRiffBay& riff) { riff.Handle(request); });
    // Only a deletion forgets the layer and seeks a new slot; the other requests,
    // kMsgRemoveLayerRequest included, leave the entry in place.
    if (message.What() != kMsgDeleteLayerRequest)
        return;
    mRemoteLayers.erase({name, *number});
    // A riff that was full has room again.
    ReserveLayer(name);
}

} // namespace marrowfen
