// The riff's side of a layer's life: added, then recorded or removed, perhaps duplicated, and at last deleted.

#include "riffs/DRiffBay.h"

#include "foundation/UserAccount.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"

#include <algorithm>

namespace marrowfen {

namespace {

std::string OrSignedInUser(const std::string& name)
{
    return name.empty() ? DCollaboration::Current()->SignedInUserName() : name;
}

/// Makes a copied strip's values this musician's, while they go on crediting whoever played the take.
void StampCreator(DMessage& values, const std::string& stripPath, const std::string& stampName)
{
    // The keys must still carry the source strip's path, so this runs before the prefix is changed
    // for the copy. A strip with no original creator gets the stamp name and its icon. Otherwise
    // the user whom the icon shows, if it shows one, becomes the original creator. The creator
    // itself is the signed-in user in each case.
    const std::string originalCreatorKey = stripPath + ".originalcreator";
    const std::string iconKey = stripPath + ".icon";
    if (!values.Has(originalCreatorKey)) {
        values.SetString(originalCreatorKey, stampName);
        values.SetString(iconKey, kUserIconPrefix + stampName);
    } else if (const auto shownUser = UserIconOwner(values.StringOr(iconKey))) {
        values.SetString(originalCreatorKey, *shownUser);
    }
    values.SetString(stripPath + ".creator", DCollaboration::Current()->SignedInUserName());
}

/// In a session a musician clears only their own layers.
bool MayBeCleared(DRiffLayerBay& layer)
{
    // A locked layer is kept even when the musician is alone.
    if (layer.IsLocked())
        return false;
    const auto collaboration = DCollaboration::Current();
    if (!collaboration->IsConnected())
        return true;
    const std::string user = collaboration->SignedInUserName();
    // Without the check for an empty name, a layer that has no creator would match a user who has
    // no name.
    return !user.empty() && layer.GetCreator() == user;
}

} // namespace

DRiffLayerBay* DRiffBay::GetLayer(int number) const
{
    return number >= 0 && number < GetLayerCount() ? mLayers[number] : nullptr;
}

// Returns a list of its own, so a caller may close layers while walking it. Empty without a
// recorder.
std::vector<int> DRiffBay::ActiveLayers() const
{
    std::vector<unsigned> numbers;
    if (mRecorder)
        mRecorder->GetActiveLayers(numbers);
    return {numbers.begin(), numbers.end()};
}

// Strips.

void DRiffBay::SilenceLayer(int number)
{
    // Touches only the strip. The recorder's slot stays as it is, and DeleteLayer closes that
    // itself.
    DRiffLayerBay* layer = GetLayer(number);
    if (!layer)
        return;
    layer->Suspend();
    layer->SetMute(true);
    layer->SetSolo(false);
    layer->BypassAllEffects();
    // The next take in this slot must not play through the old one's envelope, nor save it.
    layer->ClearEnvelope();
}

void DRiffBay::ActivateLayer(int number)
{
    DRiffLayerBay* layer = GetLayer(number);
    if (!layer)
        return;
    layer->Resume();
    layer->Reset();
    const std::string creator = layer->GetCreator();
    // An empty creator counts as this musician. The job carries the number and looks at the strip
    // again when it runs, since the layer may have been silenced by then.
    if (creator.empty() || creator == DCollaboration::Current()->SignedInUserName())
        Post([this, number] { ApplyMonitorSettings(number); });
}

// Indexes the layers unchecked, so the number must have passed GetLayer, as it has in
// ActivateLayer.
void DRiffBay::ApplyMonitorSettings(int number)
{
    DRiffLayerBay& layer = *mLayers[number];
    // The take may have been discarded while this waited.
    if (layer.IsSuspended())
        return;
    if (mMonitorLayer) {
        const DMessagePtr settings = MakeMessage(kMsgReadState);
        mMonitorLayer->WriteLayerSettings(settings, true, true);
        layer.ReadLayerSettings(settings);
        layer.SetLocked(false);
    }
    // Comes last, so that "automute" decides the mute whatever the monitor's settings brought, and
    // also when there is no monitor layer.
    layer.SetMute(mAutoMute.Equals(kSwitchOn));
}

// What becomes of a layer.

void DRiffBay::LayerAdded(int number, const std::string& title, int64_t origin, const std::string& creator)
{
    DRiffLayerBay* layer = GetLayer(number);
    if (!layer)
        return;
    if (!title.empty())
        layer->SetTitle(title);

    const DMessagePtr notice = MakeLayerNotice(kMsgLayerAdded, number);
    notice->SetString(kKeyRiffLayerPath, mRecorder->GetLayerSlot(number)->FilePath());
    // Also when alone: the strip may still name whoever made a deleted layer, and the new take would stay muted.
    const bool connected = DCollaboration::Current()->IsConnected();
    // A change from another client sets the creator only while connected; a local one always does.
    if (connected || origin == kLocalOrigin)
        layer->SetCreator(OrSignedInUser(creator));
    if (connected)
        notice->SetString(kKeyCreator, OrSignedInUser(creator));

    // Needs the creator set above, which decides whether the strip gets the monitor's settings.
    ActivateLayer(number);
    SendLayerNotice(notice, origin);
}

void DRiffBay::LayerRecorded(int number, int64_t origin)
{
    DRiffLayerBay* layer = GetLayer(number);
    if (!layer)
        return;
    ApplyLockRule();
    // Resume alone, not ActivateLayer, which could put the monitor's settings over those that a
    // loaded or duplicated layer brought with it.
    layer->Resume();

    const DLayerSlot& slot = *mRecorder->GetLayerSlot(number);
    // A duplicate has no take of its own, so stream, end, file and offset are read from the slot
    // that owns them.
    const DLayerSlot& take = slot.Owner();
    // The length only grows here: at 96000 frames, a take that ends at 48000 changes nothing, and
    // one that ends at 120000 raises it. Shrinking is left to UpdateRecordedLength.
    if (take.stream && take.End() > mRecordedLength)
        SetRecordedLength(take.End());
    layer->SetLayerFile(take.FilePath(), take.startOffset);

    const DMessagePtr notice = MakeLayerNotice(kMsgLayerRecorded, number);
    notice->SetString(kKeyRiffLayerPath, take.FilePath());
    notice->SetInt64(kKeyStartOffset, take.startOffset);
    if (slot.sharedFrom)
        notice->SetString(kKeyLayerCause, "duplicate");
    SendLayerNotice(notice, origin);
}

void DRiffBay::LayerRemoved(int number, int64_t origin)
{
    if (!GetLayer(number))
        return;
    const DMessagePtr notice = MakeLayerNotice(kMsgLayerRemoved, number);
    notice->SetString(kKeyRiffLayerPath, mRecorder->GetLayerSlot(number)->FilePath());
    SilenceLayer(number);
    SendLayerNotice(notice, origin);
}

void DRiffBay::DeleteLayer(int number, int64_t origin, bool deletingAll)
{
    if (!GetLayer(number))
        return;
    // Closed first, because the lock rule and the recorded length below are to be worked out
    // without this layer. If layers end at 96000 and 48000 and the longer goes, the length falls
    // to 48000.
    mRecorder->CloseLayer(number);
    SilenceLayer(number);
    ApplyLockRule();
    UpdateRecordedLength();

    const DMessagePtr notice = MakeLayerNotice(kMsgLayerDeleted, number);
    if (deletingAll)
        notice->SetInt64(kKeyDeleteAll, 1);
    SendLayerNotice(notice, origin);
}

void DRiffBay::DeleteAllLayers()
{
    for (const int number : ActiveLayers()) {
        if (!MayBeCleared(*mLayers[number]))
            continue;
        // DeleteLayer leaves the order table alone, so the position is given up here.
        DropFromOrderTable(number);
        DeleteLayer(number, kLocalOrigin, true);
    }
    // Sent even when each layer was passed over, or there was none.
    SendMessageTo(kPathApp, MakeMessage(kMsgUnlockWindow));
}

void DRiffBay::StampLayerCreator(int number, int64_t origin, const std::string& creator)
{
    DRiffLayerBay* source = GetLayer(number);
    int copyNumber = number;
    // The number goes in as the source and comes back as the slot of the copy. Without a copy
    // nothing is changed or reported.
    if (!source || !mRecorder->DuplicateLayer(copyNumber))
        return;

    const DMessagePtr values = MakeMessage(kMsgReadState);
    source->WriteMeta(values);
    if (DCollaboration::Current()->IsConnected())
        StampCreator(*values, source->Path(), OrSignedInUser(creator));
    // The copy keeps its own layer number. The remaining keys move from the source's path to the
    // copy's, so that its ReadMeta finds them as its own.
    values->RemoveItem(source->Path() + kSuffixLayerNumber);
    values->ReplaceKeyPrefix(source->Path(), mLayers[copyNumber]->Path());
    mLayers[copyNumber]->ReadMeta(values);
    // Resumes the copy's strip, gives it the owner's file and reports it.
    LayerRecorded(copyNumber, origin);
}

void DRiffBay::LayerMessage(int number, const std::string& creator, const std::string& text, int64_t origin)
{
    if (!GetLayer(number))
        return;
    const DMessagePtr notice = MakeLayerNotice(kMsgLayerMessage, number);
    notice->SetString(kKeyLayerText, text);
    notice->SetString(kKeyCreator, creator);
    SendLayerNotice(notice, origin);
}

// The recorded length.

void DRiffBay::SetRecordedLength(int64_t frames)
{
    mRecordedLength = frames;
    // A riff that has no parent yet, as while it is being built, tells nobody.
    if (mSongLayers && Parent())
        SendMessage(Parent()->FindChild("rs"), MakeMessage(kMsgUpdateSongLength));
}

void DRiffBay::UpdateRecordedLength()
{
    // Stays 0 when no layer is active, so deleting the last one resets the length.
    int64_t latestEnd = 0;
    for (const int number : ActiveLayers())
        latestEnd = std::max(latestEnd, mRecorder->GetLayerSlot(number)->Owner().End());
    if (latestEnd != mRecordedLength)
        SetRecordedLength(latestEnd);
}

// Notices and requests.

DMessagePtr DRiffBay::MakeLayerNotice(int32_t what, int number) const
{
    // Callers check the number first, since the layer is looked up unchecked.
    return MakeMessage(what, {{kKeyRiff, this}, {kKeyRiffLayer, mLayers[number]}, {kKeyLayerId, number}});
}

void DRiffBay::SendLayerNotice(const DMessagePtr& notice, int64_t origin)
{
    NotifyObservers(notice);
    DNode* bridge = DCollaboration::SyncTarget();
    if (!bridge || origin != kLocalOrigin)
        return;
    // A copy, since the observers are reading theirs on other threads.
    const auto forBridge = std::make_shared<DMessage>(*notice);
    // HandleLayerRequest reads this same key as the origin of a change. Observers here get the
    // notice without it.
    forBridge->SetInt64(kKeyClientId, DCollaboration::Current()->ClientId());
    SendMessage(bridge, forBridge);
}

void DRiffBay::Handle(const DMessagePtr& message)
{
    // A riff that is being detached ignores layer requests, but the base class still gets each
    // message.
    if (!IsDetaching())
        HandleLayerRequest(*message);
    DBay::Handle(message);
}

void DRiffBay::HandleLayerRequest(const DMessage& request)
{
    const int64_t layerId = request.Int64Or(kKeyLayerId, 0);
    // Checked in 64 bits, before the cast: 4294967296 would otherwise be cut down to layer 0.
    if (layerId < 0 || layerId >= GetLayerCount())
        return;
    const auto number = static_cast<int>(layerId);
    // A request that names no client counts as a local change, and so goes on to the session.
    const int64_t origin = request.Int64Or(kKeyClientId, kLocalOrigin);
    switch (request.What()) {
    case kMsgAddLayerRequest:
        return LayerAdded(number, {}, origin, request.StringOr(kKeyCreator));
    case kMsgRemoveLayerRequest:
        return LayerRemoved(number, origin);
    case kMsgDeleteLayerRequest:
        return DeleteLayer(number, origin, false);
    case kMsgLayerMessage:
        return LayerMessage(number, request.StringOr(kKeyCreator), request.StringOr(kKeyLayerText), origin);
    }
}

void DRiffBay::ObserverAdded(DNode* observer)
{
    if (mLayers.empty())
        return;
    // Brings a late observer up to date. These go to it alone and not through SendLayerNotice, so
    // the session hears nothing of them, and the loading mark sets them apart from new takes.
    for (const int number : ActiveLayers())
        SendMessage(observer, MakeMessage(kMsgLayerRecorded, {{kKeyLoading, 1},
                                                              {kKeyObservers, Path()},
                                                              {kKeyRiff, this},
                                                              {kKeyRiffLayer, mLayers[number]}}));
    // Has the views put those layers in the order that the table already gives.
    if (!DCollaboration::IsSessionActive())
        mLayerIndexes.NotifyObservers(MakeMessage(kMsgValueChanged, {{mLayerIndexes.Path(), "ignore"}}));
}

} // namespace marrowfen
