// Saved layers, and layers that come from another riff or another musician.

#include "riffs/recorder/DRiffRecorderBay.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DLayerHost.h"
#include "riffs/layers/DRiffLayerBay.h"

#include <algorithm>

namespace marrowfen {

namespace {

// Saves the layers' files, titles and offsets in a message, fills slots from such a message, and
// takes in layers that other riffs or musicians send. Opening a file is kept apart from filling a
// slot. OpenSavedLayers leaves open streams in the values for ReadMeta to pick up; a request goes
// from Handle to the application's node, which opens the file, and back to the recorder, which
// places it. Paths read from messages go through ConfinedPath or TakeFolderPath before they are
// opened. Streams that found no slot are retired with their files kept.
constexpr char kSuffixTakeCounter[] = ".layernameindex";
constexpr char kSuffixFullPath[] = ".fullpath";
constexpr char kSuffixTakeTitle[] = ".title";
constexpr char kSuffixStartOffset[] = ".startoffset";
constexpr char kKeyOpenedLayers[] = "openedlayers";

/// By the slot that the values save them in.
using OpenedLayers = std::vector<std::optional<DRiffRecorderBay::OpenedLayer>>;

/// Keeps a moved layer's items apart from those of the layer that was saved in its new slot and is yet to be read.
constexpr char kMovedPrefix[] = ".copy";

/// Far beyond any song, and far from overflowing as a count of bytes.
constexpr int64_t kLatestStartOffset = int64_t{1} << 40;

int64_t StartOffsetIn(const DMessage& message, const std::string& key)
{
    // A missing offset counts as 0, and so does a negative one.
    return std::clamp<int64_t>(message.Int64Or(key, 0), 0, kLatestStartOffset);
}

} // namespace

std::string DRiffRecorderBay::SlotKey(const std::string& path, int index) const
{
    // The left port's name is part of the saved format: the recorder's path and "layer0" give the
    // key, to which suffixes such as ".title" are added. Renaming the ports would cut off songs
    // already saved.
    return path + '.' + mSlots[index]->leftPort.Name();
}

/// Deleting a layer deletes its file, so a song or a peer may only name files in the work folder. Empty for any other.
std::string DRiffRecorderBay::ConfinedPath(const std::string& path) const
{
    // The closing slash keeps a folder "/work" from matching "/workshop/a.wav".
    const std::string root = WithTrailingSlash(mBaseFolder);
    if (!path.starts_with(root))
        return {};
    // The prefix alone proves little, as "/work/../a.wav" has it too, so each part after the root
    // is checked by itself.
    const DStringList components = Tokenize(std::string_view(path).substr(root.size()), '/');
    return std::all_of(components.begin(), components.end(), IsPathComponent) ? path : std::string();
}

std::string DRiffRecorderBay::TakeFolderPath(const std::string& fileName) const
{
    // Folders in the given name are dropped, so the result lies directly in the take folder.
    // Whether the file exists is left to the caller.
    return mTakeFolder + ToPathComponent(FileNameOf(fileName));
}

void DRiffRecorderBay::WriteMeta(const DMessagePtr& message)
{
    const DScopedLock lock(mLock);
    message->SetInt64(Path() + kSuffixTakeCounter, mTakeCounter);
    for (int index = 0; index < GetSlotCount(); ++index) {
        // A duplicate is saved with its owner's file, title and offset under its own key. The
        // sharing itself is not saved: on loading, each key opens a stream of its own.
        const LayerSlot& owner = mSlots[index]->Owner();
        // The pass under way is no layer yet: a recovery would find it cut short.
        if (!owner.stream || index == mRecordingSlot)
            continue;
        const std::string key = SlotKey(index);
        const std::string path = owner.FilePath();
        message->SetString(key, FileNameOf(path));
        // Saved relative to the work folder, which SavedLayerPath puts in front again: with
        // "/work/" as the base, "/work/takes/take003.wav" becomes "takes/take003.wav". The min
        // keeps substr from throwing on a path shorter than the base.
        message->SetString(key + kSuffixFullPath, path.substr(std::min(mBaseFolder.size(), path.size())));
        message->SetString(key + kSuffixTakeTitle, owner.name);
        message->SetInt64(key + kSuffixStartOffset, owner.startOffset);
    }
}

void DRiffRecorderBay::ReadMeta(const DMessagePtr& message)
{
    const DScopedLock lock(mLock);
    message->GetInt64(Path() + kSuffixTakeCounter, mTakeCounter);

    bool layerMoved = false;
    bool layerIsMissing = false;
    for (int saved = 0; saved < GetSlotCount(); ++saved) {
        if (!message->PeekString(SlotKey(saved)))
            continue;
        int index = saved;
        // The saved slot is preferred, and another is taken if it is busy.
        if (!GetFreeSlot(index)) {
            layerIsMissing = true;
        } else if (!ReadSavedLayer(*message, saved, index)) {
            mUnreadableLayers.emplace_back(message->StringOr(SlotKey(saved) + kSuffixTakeTitle),
                                           message->StringOr(SlotKey(saved)));
            GiveUpLayer(index, kLocalOrigin);
        } else {
            if (index != saved) {
                // Say slots 0 to 3 are busy. The layer saved in 1 moves to 4, and its strip's
                // items wait under the prefix, beside those saved for strip 4. When the loop
                // reaches 4, that slot is taken, so its layer moves on to 5 with only its own
                // items.
                message->ReplaceKeyPrefix(Host().GetLayer(saved)->Path(),
                                          kMovedPrefix + Host().GetLayer(index)->Path());
                layerMoved = true;
            }
            Host().LayerRecorded(index, kLocalOrigin);
        }
    }

    if (layerMoved) {
        Host().ReadLayerIndexes(message);
        // Every saved layer has been dealt with by now, so the moved items can take their final
        // names without mixing with others.
        message->ReplaceKeyPrefix(kMovedPrefix, "");
    }
    ReportLoaded(layerIsMissing);
    RetireUnusedLayers(*message);
}

void DRiffRecorderBay::OpenSavedLayers(DMessage& values, const std::string& path) const
{
    auto opened = std::make_shared<OpenedLayers>(GetSlotCount());
    for (int saved = 0; saved < GetSlotCount(); ++saved)
        if (const std::string key = SlotKey(path, saved); values.PeekString(key))
            (*opened)[saved] = OpenLayerStream(SavedLayerPath(values, key));
    values.SetObject(kKeyOpenedLayers, std::move(opened));
}

std::string DRiffRecorderBay::SavedLayerPath(const DMessage& values, const std::string& key) const
{
    const std::string path = ConfinedPath(mBaseFolder + values.StringOr(key + kSuffixFullPath));
    // A path that was refused or names no file falls back to the take folder, by file name alone.
    return DPath::IsFile(path) ? path : TakeFolderPath(values.StringOr(key));
}

std::optional<DRiffRecorderBay::OpenedLayer> DRiffRecorderBay::TakeSavedLayer(const DMessage& values, int savedIndex,
                                                                              const std::string& key)
{
    if (const auto* opened = values.FindObject<std::shared_ptr<OpenedLayers>>(kKeyOpenedLayers))
        return std::exchange((**opened)[savedIndex], std::nullopt);
    return OpenLayerStream(SavedLayerPath(values, key));
}

// Files that were opened for slots that turned out to be taken are closed by the filler, as a slot's are.
void DRiffRecorderBay::RetireUnusedLayers(const DMessage& values)
{
    if (const auto* opened = values.FindObject<std::shared_ptr<OpenedLayers>>(kKeyOpenedLayers))
        for (std::optional<OpenedLayer>& layer : **opened)
            if (layer) {
                RetireLayerStream(std::move(layer->stream), FileFate::Keep, mFiller);
                layer.reset();
            }
}

std::vector<std::pair<std::string, std::string>> DRiffRecorderBay::TakeUnreadableLayers()
{
    const DScopedLock lock(mLock);
    return std::exchange(mUnreadableLayers, {});
}

bool DRiffRecorderBay::ReadSavedLayer(const DMessage& message, int savedIndex, int index)
{
    const std::string key = SlotKey(savedIndex);
    std::optional<OpenedLayer> opened = TakeSavedLayer(message, savedIndex, key);
    LayerSlot& slot = *mSlots[index];
    // FillSlot replaces only the stream, format and length, so whatever else the slot held is
    // cleared first.
    EmptySlot(slot, FileFate::Keep);
    if (!FillSlot(slot, opened))
        return false;
    slot.startOffset = StartOffsetIn(message, key + kSuffixStartOffset);
    slot.name = message.StringOr(key + kSuffixTakeTitle);
    slot.Seek(true, mPlayPosition);
    return true;
}

void DRiffRecorderBay::ReportLoaded(bool layerIsMissing) const
{
    const auto collaboration = DCollaboration::Current();
    // A missing layer holds the status back only while connected; offline, the status is always
    // popped.
    const bool moreIsComing = collaboration->IsConnected() &&
                              (collaboration->IsSynchronising() || collaboration->IsImporting() || layerIsMissing);
    if (!moreIsComing)
        SendMessageTo(kPathApp, MakeMessage(kMsgPopStatus));
}

void DRiffRecorderBay::GiveUpLayer(int index, int64_t origin)
{
    // Emptied first, so that the riff's deleting of the layer takes no file with it.
    EmptySlot(*mSlots[index], FileFate::Keep);
    Host().SilenceLayer(index);
    Host().DeleteLayer(index, origin, false);
    // The name comes last, because EmptySlot clears it.
    const DScopedLock lock(mLock);
    mSlots[index]->name = kEmptySlotName;
}

void DRiffRecorderBay::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgAddLayer || message->What() == kMsgLayerFileArrived)
        PostOpening(message);
    else
        DBay::Handle(message);
}

// The request comes to the audio thread and the file is on the disk, so the main thread opens it, and the audio
// thread only puts the open stream in its slot.
void DRiffRecorderBay::PostOpening(const DMessagePtr& request)
{
    DNode* application = FindNode(kPathApp);
    // Without an application node, both steps run at once on the calling thread.
    if (!application) {
        std::optional<OpenedLayer> opened = OpenRequestedFile(*request);
        return TakeOpenedFile(*request, opened);
    }
    // The recorder may be gone by the time this runs, so it is held by reference and looked up
    // again.
    application->Post([reference = DNodeRef(this), request] {
        auto* recorder = reference.Get<DRiffRecorderBay>();
        if (!recorder || recorder->IsDetaching())
            return;
        // The capture is evaluated here, before the post, so the file is opened on the
        // application's side and only the placing is left to the recorder.
        recorder->Post([recorder, request, opened = recorder->OpenRequestedFile(*request)]() mutable {
            recorder->TakeOpenedFile(*request, opened);
        });
    });
}

std::optional<DRiffRecorderBay::OpenedLayer> DRiffRecorderBay::OpenRequestedFile(const DMessage& request) const
{
    const std::string path = request.What() == kMsgAddLayer ? FindAddedFile(request) : FindArrivedFile(request);
    // Nothing comes back both for an empty path and for a file that fails to open. AddLayer then
    // gives the layer up, while LayerFileArrived leaves the slot alone.
    return path.empty() ? std::nullopt : OpenLayerStream(path);
}

void DRiffRecorderBay::TakeOpenedFile(const DMessage& request, std::optional<OpenedLayer>& opened)
{
    if (request.What() == kMsgAddLayer)
        AddLayer(request, opened);
    else
        LayerFileArrived(request, opened);
    // FillSlot resets what it takes, so a stream still here found no slot.
    if (opened)
        RetireLayerStream(std::move(opened->stream), FileFate::Keep, mFiller);
}

void DRiffRecorderBay::AddLayer(const DMessage& message, std::optional<OpenedLayer>& opened)
{
    int index = 0;
    if (const auto layerId = message.FindInt64(kKeyLayerId)) {
        // A layer that comes with an id goes into that very slot even if it is filled; FillSlot
        // then retires the old stream and keeps its file. On this early return the opened stream
        // is left to TakeOpenedFile.
        if (!HasSlot(*layerId) || *layerId == mRecordingSlot)
            return;
        index = static_cast<int>(*layerId);
    } else if (!GetFreeSlot(index)) {
        return;
    }

    const DScopedLock lock(mLock);
    LayerSlot& slot = *mSlots[index];
    const int64_t origin = message.Int64Or(kKeyClientId, kLocalOrigin);
    if (!FillSlot(slot, opened)) {
        DebugLog("OpenLayer cancel %s:layer%d\n", Path(), index);
        return GiveUpLayer(index, origin);
    }
    slot.startOffset = StartOffsetIn(message, kKeyStartOffset);
    // The file loop fills it, and it sounds from then on, in time.
    slot.Seek(true, mPlayPosition);
    Host().LayerRecorded(index, origin);
    ApplyAddedSettings(message, index);
}

std::string DRiffRecorderBay::FindAddedFile(const DMessage& message) const
{
    const std::string given = message.StringOr(kKeyFullPath);
    // The sender may give a path that starts with the work folder or one relative to it. Both are
    // confined.
    const std::string full = ConfinedPath(given.starts_with(mBaseFolder) ? given : mBaseFolder + given);
    const std::string path = DPath::IsFile(full) ? full : TakeFolderPath(message.StringOr(kKeyLayerFileName));
    if (!DPath::IsFile(path))
        DebugLog("DRiffRecorderBay::AddLayer Missing layer file: %s\n", path);
    return path;
}

void DRiffRecorderBay::ApplyAddedSettings(const DMessage& message, int index)
{
    DRiffLayerBay& layer = *Host().GetLayer(index);
    const auto collaboration = DCollaboration::Current();
    // A layer without a named creator is credited to the user who is signed in.
    const std::string creator = message.StringOr(kKeyCreator, collaboration->SignedInUserName());
    layer.SetCreator(creator);
    if (collaboration->IsConnected() && layer.GetOriginalCreator() == layer.GetCreator())
        layer.SetUserIcon(creator);

    if (const auto sourcePath = message.FindString(kKeyPath)) {
        // Works on a copy, since the keys are renamed below and the request must stay as it came.
        const auto settings = std::make_shared<DMessage>(message);
        // Removed while the key still has the source's path, so that the strip does not take over
        // the source's layer number.
        settings->RemoveItem(*sourcePath + kSuffixLayerNumber);
        settings->ReplaceKeyPrefix(*sourcePath, layer.Path());
        layer.ReadMeta(settings);
    }
}

std::string DRiffRecorderBay::FindArrivedFile(const DMessage& message) const
{
    const std::string path = ConfinedPath(mBaseFolder + message.StringOr(kKeyFullPath));
    // Unlike an added layer's file, this one is not looked for in the take folder.
    return DPath::IsFile(path) ? path : "";
}

void DRiffRecorderBay::LayerFileArrived(const DMessage& message, std::optional<OpenedLayer>& opened)
{
    const int64_t layerId = message.Int64Or(kKeyLayerId, kNoSlot);
    // A message without an id gives kNoSlot, which fails HasSlot.
    if (!HasSlot(layerId) || layerId == mRecordingSlot || !opened)
        return;

    const DScopedLock lock(mLock);
    LayerSlot& slot = *mSlots[layerId];
    // Only the stream, format and length are replaced, so the slot keeps the name and start offset
    // that it has.
    if (FillSlot(slot, opened))
        slot.Seek(true, mPlayPosition);
    else
        GiveUpLayer(static_cast<int>(layerId), message.Int64Or(kKeyClientId, kLocalOrigin));
}

} // namespace marrowfen
