// Giving slots out, filling, sharing and emptying them.

#include "riffs/recorder/DRiffRecorderBay.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DBufferedFileStream.h"
#include "riffs/RiffsMessages.h"
#include "riffs/recorder/DTakeFilePool.h"

#include <utility>

namespace marrowfen {

// Hands out slots and keeps track of which slot owns each layer's stream. A slot either owns a
// stream or borrows one through sharedFrom, and the owner's shareCount tells how many borrow from
// it. GetFreeSlot has FindSlot choose, and changes the index only on success; DuplicateLayer then
// makes a borrower, while FillSlot gives a slot a stream of its own. EmptySlot undoes either, and
// HandOnStream passes the stream on while borrowers remain. Sharing changes under mLock, which
// nested calls take again, so the lock has to be recursive.
bool DRiffRecorderBay::GetFreeSlot(int& index)
{
    if (const std::optional<int> found = FindSlot(index)) {
        index = *found;
        return true;
    }
    StopTransport();
    SendMessageTo(kPathApp, MakeCommand(kCmdLayerLimit));
    return false;
}

std::optional<int> DRiffRecorderBay::FindSlot(int requested)
{
    if (mReserved) {
        // Whatever the server says, the running take is not to be overwritten.
        std::optional<int64_t> granted = mReservations.AwaitGrant();
        // With the running take in slot 3 and grants 3 and 5, the 3 is dropped and 5 is given. An
        // empty grant equals no slot number, not even kNoSlot, so the loop ends when the grants
        // run out.
        while (granted == mRecordingSlot.load())
            granted = mReservations.Pop();
        return granted;
    }
    if (HasSlot(requested) && mSlots[requested]->IsFree())
        return requested;
    for (int index = 0; index < GetSlotCount(); ++index)
        if (mSlots[index]->IsFree())
            return index;
    return std::nullopt;
}

void DRiffRecorderBay::PushReservedLayer(int64_t layerId)
{
    // The id is checked at its full 64 bits, before anything uses it as an index.
    if (HasSlot(layerId))
        mReservations.Push(layerId);
}

void DRiffRecorderBay::ReturnReservation(int index)
{
    if (mReserved)
        mReservations.Push(index);
}

bool DRiffRecorderBay::DuplicateLayer(int& index)
{
    const int source = index;
    if (!HasSlot(source) || mSlots[source]->IsFree() || source == mRecordingSlot)
        return false;
    // A granted slot is not tested for being free, so it could be the source itself, which would
    // be emptied below.
    if (!GetFreeSlot(index) || index == source)
        return false;

    const DScopedLock lock(mLock);
    LayerSlot& copy = *mSlots[index];
    EmptySlot(copy, FileFate::Keep);
    // Looked up after the emptying, because that may have passed the stream on to the source.
    // Owner() keeps sharing one level deep: if slot 1 borrows from 0, a copy of 1 borrows from 0
    // too.
    copy.sharedFrom = &mSlots[source]->Owner();
    ++copy.sharedFrom->shareCount;
    return true;
}

void DRiffRecorderBay::CloseLayer(int index)
{
    if (!HasSlot(index))
        return;
    // Read first, since ending the take below may clear it.
    const bool wasRecording = mRecording;
    if (index == mRecordingSlot) {
        mRecordingSlot = kNoSlot;
        // A take in its tail has been stopped already.
        if (std::exchange(mTail, std::nullopt))
            mRecording = false;
        else
            PlayOn();
        mRecordingEnded.Signal();
    }
    EmptySlot(*mSlots[index], FileFate::Delete);
    if (wasRecording)
        PrepareTakeFiles();
}

void DRiffRecorderBay::EmptySlot(LayerSlot& slot, FileFate fate)
{
    const DScopedLock lock(mLock);
    // A borrower only gives up its share, and an owner with borrowers hands its stream on. The
    // fate therefore matters only to a stream that no other slot uses.
    if (slot.sharedFrom)
        --std::exchange(slot.sharedFrom, nullptr)->shareCount;
    else if (slot.shareCount > 0)
        HandOnStream(slot);
    else if (slot.stream)
        RetireLayerStream(std::move(slot.stream), fate, mFiller);

    slot.format = {};
    slot.length = slot.startOffset = slot.position = 0;
    slot.name.clear();
    slot.PublishSilence(mSilence);
}

void DRiffRecorderBay::HandOnStream(LayerSlot& owner)
{
    LayerSlot* heir = nullptr;
    for (const auto& slot : mSlots) {
        if (slot->sharedFrom != &owner)
            continue;
        // The heir is still null at the first borrower, which so becomes the owner; later ones are
        // pointed at it. If slots 1 and 2 borrow from 0, slot 1 takes the stream, 2 borrows from
        // 1, and the count goes from 2 to 1. There must be at least one borrower.
        slot->sharedFrom = heir;
        if (!heir)
            heir = slot.get();
    }
    heir->stream = std::move(owner.stream);
    heir->format = owner.format;
    heir->length = owner.length;
    heir->startOffset = owner.startOffset;
    heir->position = owner.position;
    heir->name = owner.name;
    heir->shareCount = std::exchange(owner.shareCount, 0) - 1;
}

size_t DRiffRecorderBay::GetActiveLayers(std::vector<unsigned>& indices) const
{
    const DScopedLock lock(mLock);
    for (int index = 0; index < GetSlotCount(); ++index)
        if (!mSlots[index]->IsFree() && index != mRecordingSlot)
            indices.push_back(index);
    return indices.size();
}

size_t DRiffRecorderBay::CountActiveLayers() const
{
    std::vector<unsigned> indices;
    return GetActiveLayers(indices);
}

void DRiffRecorderBay::SetCanRecord(bool canRecord)
{
    mTakeFiles->SetFull(canRecord);
}

DLayerStreamPtr DRiffRecorderBay::CreateLayerFile(const std::string& prefix) const
{
    return mTakeFiles->Create(prefix);
}

std::optional<DRiffRecorderBay::OpenedLayer> DRiffRecorderBay::OpenLayerStream(const std::string& path,
                                                                               StreamMode mode) const
{
    try {
        DLayerStreamPtr stream = OpenLayerFile(path, mode, mFiller);
        const LayerFormat format = *LayerFormat::OfFile(path);
        const int64_t length = stream->GetLength() / format.FrameSize();
        return OpenedLayer{std::move(stream), format, length};
    } catch (const DException& error) {
        DebugLog("DException OpenLayer failed with message:%s for file:%s\n", error.Message(), path);
    } catch (const std::exception&) {
        DebugLog("DException OpenLayer failed with unhandled Exception\n");
    }
    return std::nullopt;
}

bool DRiffRecorderBay::FillSlot(LayerSlot& slot, std::optional<OpenedLayer>& opened)
{
    if (!opened)
        return false;
    // Moving the stream out would leave the optional filled with an empty pointer. Resetting it
    // tells the caller that nothing is left to close.
    const ScopeGuard taken([&] { opened.reset(); });
    opened->stream->SetLooping(mLooping);
    const DScopedLock lock(mLock);
    if (slot.sharedFrom)
        EmptySlot(slot, FileFate::Keep);
    else if (slot.stream)
        RetireLayerStream(std::move(slot.stream), FileFate::Keep, mFiller);
    slot.stream = std::move(opened->stream);
    slot.format = opened->format;
    slot.length = opened->length;
    return true;
}

} // namespace marrowfen
