// The changes made on this computer, on their way to the server.

#include "collaboration/DRiffBridge.h"

#include "collaboration/SharedValues.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"

#include <utility>

namespace marrowfen {

// Changes reported while there is no connection or a download is under way are dropped, not stored
// for later. NameIn gives an empty name for a riff outside the song, and SendRiff returns at once
// on that.
void DRiffBridge::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgRunFunction)
        return DNetworkLooper::Handle(message);
    // What moves while the song is being built is only the song settling into place.
    if (!IsConnected() || mDownloading)
        return;

    switch (message->What()) {
    case kMsgReportChange:
    case kMsgLayerSettings:
        return SendValues(kMsgValueChanged, *message);
    case kMsgReadMeta: // A backup preset, or the song's own values.
        SendValues(kMsgReadMeta, *message);
        return SendPlaylist();
    case kMsgSongPlaylistChanged:
        return SendPlaylist();
    case kMsgRiffAdded:
        return SendRiff(mSong.NameIn(*message));
    case kMsgRiffRemoved:
        return SendRiffRemoval(*message);
    case kMsgLayerAdded:
    case kMsgLayerRecorded:
    case kMsgLayerDeleted:
    case kMsgLayerRemoved:
    case kMsgLayerMessage:
        return SendLayerNotice(*message);
    default:
        DNetworkLooper::Handle(message);
    }
}

void DRiffBridge::Send(const DMessagePtr& message)
{
    message->SetInt64(kKeyClientId, ClientId());
    SendToServer(*message);
}

void DRiffBridge::SendValues(int32_t what, const DMessage& report)
{
    // The report is read-only, so the empty item goes into a copy. It gives ValuesBelow a key to
    // find; without it the erasure would not be passed on.
    DMessage changes(report);
    // Automation that has been erased writes no item.
    if (const std::string path = report.StringOr(kKeyPath); path.ends_with(kSuffixAutomation) && !report.Has(path))
        changes.SetString(path, "");

    // Each riff gets a message with just its own items: the key .app.lb.Intro.volume goes out for
    // the riff Intro and is ignored for Intro2. A riff that is not yet on the server is skipped,
    // as SendRiff sends its saved values.
    for (const std::string& name : mSong.Names()) {
        const DMessagePtr values = ValuesBelow(changes, DSharedSong::RiffPath(name));
        if (values->Items().empty() || !mSong.IsOnServer(name))
            continue;
        values->SetWhat(what);
        values->SetString(kKeyRiffName, name);
        if (report.Has(kKeyForce))
            values->SetInt64(kKeyForce, 1);
        Send(values);
    }
}

void DRiffBridge::SendRiff(const std::string& name)
{
    if (name.empty() || mSong.IsOnServer(name))
        return;
    // Visit waits for the engine, so nothing below reads these two while they are still being
    // filled.
    const DMessagePtr saved = MakeMessage();
    std::vector<unsigned> layers;
    mSong.Visit(name, [&](DRiffBay& riff) {
        riff.WriteMeta(saved);
        riff.GetRecorder()->GetActiveLayers(layers);
    });

    const DMessagePtr announcement = MakeMessage(kMsgRiffAdded, {{kKeyRiffName, name}, {kKeyCreator, UserName()}});
    announcement->MergeFrom(ValuesWithoutLayers(*saved, DSharedSong::RiffPath(name)));
    // The riff is announced before its layers, so that no layer goes out ahead of the riff it
    // refers to. The mark lets SendLayerNotice pass later notices for this riff and makes a second
    // SendRiff do nothing.
    Send(announcement);
    mSong.MarkOnServer(name);
    for (const unsigned number : layers)
        SendLayer(name, static_cast<int>(number));
    ReserveLayer(name);
}

void DRiffBridge::SendRiffRemoval(const DMessage& notice)
{
    const std::string name = notice.StringOr(kKeyRiffName);
    // A notice without a client id counts as made here, since the default is our own id. One with
    // another id is not sent back.
    if (notice.Int64Or(kKeyClientId, ClientId()) != ClientId())
        return;
    std::erase_if(mRemoteLayers, [&](const auto& layer) { return layer.first.first == name; });
    Send(MakeMessage(kMsgRiffRemoved, {{kKeyRiffName, name}}));
}

void DRiffBridge::SendLayerNotice(const DMessage& notice)
{
    // The layers that a new riff brings along are sent with it.
    const std::string name = mSong.NameIn(notice);
    if (!mSong.IsOnServer(name))
        return;
    const int number = notice.Int32Or(kKeyLayerId, 0);
    // A kMsgLayerMessage leaves the slot's entry in place. The other layer notices erase it, and
    // erasing an absent entry does nothing.
    if (notice.What() != kMsgLayerMessage)
        mRemoteLayers.erase({name, number});

    if (notice.What() == kMsgLayerRecorded) {
        SendLayer(name, number);
    } else {
        const DMessagePtr message = MakeMessage(notice.What(), {{kKeyRiffName, name}, {kKeyLayerId, number}});
        for (const char* key : {kKeyCreator, kKeyLayerText})
            if (const auto text = notice.FindString(key))
                message->SetString(key, *text);
        Send(message);
    }
    ReserveLayer(name);
}

void DRiffBridge::SendLayer(const std::string& riffName, int number)
{
    const DMessagePtr layer = MakeMessage(kMsgLayerRecorded, {{kKeyRiffName, riffName}, {kKeyLayerId, number}});
    std::string path;
    mSong.Visit(riffName, [&](DRiffBay& riff) {
        // The slot may hold the next take by now, or nothing.
        if (number == riff.GetRecorder()->GetRecordingSlot())
            return;
        const DLayerSlot& take = riff.GetRecorder()->GetLayerSlot(number)->Owner();
        path = take.FilePath();
        layer->SetInt64(kKeyStartOffset, take.startOffset);
        layer->SetString(kKeyCreator, riff.GetLayer(number)->GetCreator());
        riff.GetLayer(number)->WriteMeta(layer);
    });

    // The path stays empty when the riff is gone or the slot is being recorded into. The upload
    // comes first because the message must carry the file name it returns; without a name the
    // layer is not sent.
    if (const std::string file = Upload(path); !file.empty()) {
        layer->SetString(kKeyFileName, file);
        Send(layer);
    }
}

DMessagePtr DRiffBridge::CurrentPlaylist()
{
    const DMessagePtr playlist = MakeMessage(kMsgSongPlaylistChanged);
    mSong.Switcher().WriteMeta(playlist);
    playlist->ReplaceKeyPrefix(mSong.Switcher().Path(), kServerSongPath);
    return playlist;
}

// The switcher also announces playlists that a renamed riff or the server's own changes have touched.
void DRiffBridge::SendPlaylist()
{
    const DMessagePtr playlist = CurrentPlaylist();
    // The exchange stores the new text and hands back the old one. With text A stored, another A
    // sends nothing, while B is stored and sent.
    if (const std::string text = playlist->ToMetaText(); std::exchange(mSharedPlaylist, text) != text)
        Send(playlist);
}

} // namespace marrowfen
