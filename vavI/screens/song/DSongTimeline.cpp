/*
 * Keeps the playlist copy, the song extent and the playhead in step with the riff switcher and its
 * transport, and turns mouse input into song positions and edits. Positions and widths are
 * converted through mExtent, so it has to be up to date before either is worked out. mGesture
 * decides what a mouse event means: a press starts scrubbing or presses a block, the first move
 * lifts that block, and a release ends the gesture. A block dragged out of the frame becomes a
 * window drag, and comes back through MouseEnter as a drop preview.
 */
#include "screens/song/DSongTimeline.h"

#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DBitmapContext.h"

#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

/// Room after the song's end, to drop the next riff into.
constexpr int64_t kSpareSamples = 88200;
/// A press in this much of the height, from the top, moves the song position.
constexpr float kScrubShare = 0.4f;
/// One pixel of the main window.
constexpr float kPlayheadTolerance = 0.1f;

} // namespace

DSongTimeline::DSongTimeline(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
}

DSongTimeline::~DSongTimeline() = default;

// Following the song

void DSongTimeline::TargetChanged()
{
    auto* switcher = Target<DRiffSwitcher>();
    mPlaylist.Clear();
    if (switcher)
        switcher->CopySongPlaylist(mPlaylist);
    Watch(this, switcher ? switcher->GetSongTransport() : nullptr);
    SetTimer(switcher != nullptr);
    // Comes last because it refreshes: extent and playhead are then worked out from the new
    // playlist and transport. It also lets go of a riff that was being carried when the target
    // changed.
    ClearDrag();
}

void DSongTimeline::TargetValueChanged(const DMessagePtr& notice)
{
    HandleTransportMessage(notice);
}

void DSongTimeline::TargetRemoved(DNode* node)
{
    // Without this, the timer would go on reading the position of a node that is going away.
    if (node == GetTransport()) {
        SetTransportPointer(nullptr);
        SetTimer(false);
    }
    DPanelControl::TargetRemoved(node);
}

void DSongTimeline::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgSongPlaylistChanged:
    case kMsgSongPlaylistRead:
        if (const auto* playlist = message->FindObject<DRiffPlaylist>(kKeySongPlaylist))
            mPlaylist = *playlist;
        return Refresh();
    case kMsgRiffRemoved:
        return ForgetRiff(message->GetNode<DRiffBay>(kKeyRiff));
    default:
        DPanelControl::Handle(message);
    }
}

// The riff is destroyed after this notice, and no playlist follows it when a whole song is closed.
void DSongTimeline::ForgetRiff(DRiffBay* riff)
{
    mPlaylist.RemoveItem(riff);
    if (riff && mSelectedRiff.Get() == riff)
        ClearDrag();
    Refresh();
}

void DSongTimeline::Timer()
{
    // A new extent rescales everything in the offscreen, so that is rendered again. The playhead
    // is drawn over the offscreen, and moving it takes no more than a repaint.
    if (UpdateSongExtent())
        Refresh();
    else if (UpdatePlayhead())
        Invalidate();
}

void DSongTimeline::Refresh()
{
    // The extent comes first, since the playhead's place is a share of it.
    UpdateSongExtent();
    UpdatePlayhead();
    mOffscreenStale = true;
    Invalidate();
}

bool DSongTimeline::UpdateSongExtent()
{
    const DTransportNode* transport = GetTransport();
    // The longer of the two counts: with a playlist that ends at 441000 and a transport of 400000
    // samples, the extent is 441000 + 88200 = 529200.
    const int64_t extent = std::max(mPlaylist.End(), transport ? transport->LengthInSamples() : 0) + kSpareSamples;
    return std::exchange(mExtent, extent) != extent;
}

bool DSongTimeline::UpdatePlayhead()
{
    const DTransportNode* transport = GetTransport();
    const float x = transport ? WidthOf(transport->GetSamplePosition(), Frame().width) : 0;
    // Measured from the last place that was accepted, so slow movement adds up: in steps of 0.04,
    // the third one, at 0.12, gets through.
    if (std::abs(x - mPlayheadX) <= kPlayheadTolerance)
        return false;
    mPlayheadX = x;
    return true;
}

int64_t DSongTimeline::PositionAt(float x) const
{
    // Points beyond the frame count as its nearest edge. With an extent of 529200 and a width of
    // 200, x = 50 gives sample 132300.
    const double share = std::clamp(static_cast<double>(x) / Frame().width, 0.0, 1.0);
    return static_cast<int64_t>(static_cast<double>(mExtent) * share);
}

float DSongTimeline::WidthOf(int64_t samples, float fullWidth) const
{
    // The inverse of PositionAt, for a width in either unit: 132300 of 529200 samples over a width
    // of 200 gives 50.
    return mExtent > 0 ? static_cast<float>(static_cast<double>(samples) / static_cast<double>(mExtent) * fullWidth)
                       : 0;
}

// Gestures

void DSongTimeline::MouseDown(DPoint point, int buttons)
{
    // Another button pressed during a gesture must not start a second one.
    if (mGesture != Gesture::None || !BoundsContain(point) || !GetTransport())
        return;
    if (point.y <= kScrubShare * Frame().height) {
        SetGesture(Gesture::Scrubbing);
        // Read before the first position is posted, as that stops the song.
        mResumeAfterScrub = GetTransport()->IsPlaying();
        Scrub(point.x);
    } else if (buttons & kPrimaryButton) {
        PressBlock(point.x);
    }
}

void DSongTimeline::MouseMoved(DPoint point, int)
{
    // Only a move lifts the block, so a plain click leaves the song unchanged. The same event then
    // carries on below as BlockMoving.
    if (mGesture == Gesture::BlockPressed)
        LiftBlock();

    if (mGesture == Gesture::Scrubbing)
        Scrub(point.x);
    else if (mGesture == Gesture::BlockMoving && !BoundsContain(point))
        DragBlockAway(point);
    else if (CarriesRiff())
        MoveGhost(point.x);
}

void DSongTimeline::MouseUp(DPoint point, int)
{
    if (mGesture == Gesture::Scrubbing)
        return EndScrub();
    if (CarriesRiff())
        InsertCarriedRiff(point.x);
    if (mGesture != Gesture::None)
        ClearDrag();
}

void DSongTimeline::MouseEnter(DPoint point, int, const DMessagePtr& message)
{
    // DragBlockAway sends its riff under kKeyMovedRiff, which is how a block that has left can be
    // brought back.
    const auto* riff = message->GetNode<DRiffBay>(message->Has(kKeyDraggedRiff) ? kKeyDraggedRiff : kKeyMovedRiff);
    if (!riff || riff->IsDetaching() || !Target())
        return;
    mSelectedRiff = riff;
    SetGesture(Gesture::DropPreview);
    Window()->SetDragImageHidden(true);
    SetCursor(CursorType::Arrow);
    MoveGhost(point.x);
}

// A block that leaves is seen to by the MouseMoved that follows.
void DSongTimeline::MouseExit(DPoint point, int, const DMessagePtr&)
{
    if (mGesture == Gesture::Scrubbing) {
        Scrub(point.x);
        EndScrub();
    } else if (mGesture == Gesture::DropPreview) {
        Window()->SetDragImageHidden(false);
        SetCursor(CursorType::Arrow);
        ClearDrag();
    }
}

void DSongTimeline::SetGesture(Gesture gesture)
{
    mGesture = gesture;
    SetMouseListener(gesture != Gesture::None);
}

void DSongTimeline::Scrub(float x)
{
    if (auto* switcher = Target<DRiffSwitcher>())
        switcher->PostSongPosition(PositionAt(x));
}

void DSongTimeline::EndScrub()
{
    SetGesture(Gesture::None);
    // In turn with the positions, since one that is still on its way would stop the song again.
    if (auto* switcher = Target<DRiffSwitcher>(); switcher && mResumeAfterScrub)
        switcher->Post([switcher] { switcher->GetSongTransport()->Play(); });
}

void DSongTimeline::PressBlock(float x)
{
    const auto* edit = mPlaylist.EditHolding(PositionAt(x));
    if (!edit || !edit->item)
        return;
    SetGesture(Gesture::BlockPressed);
    mSelectedRiff = edit->item;
    // Identifies the block when the same riff occurs more than once.
    mSelectedStart = edit->start;
}

void DSongTimeline::LiftBlock()
{
    SetGesture(Gesture::BlockMoving);
    // The copy and the switcher are both told the block's own start here, before MoveGhost puts
    // the insertion point into the same field.
    mPlaylist.RippleRemoveEdit(mSelectedStart);
    SendToTarget(MakeMessage(kMsgRemoveSongEdit, {{kKeyRiff, mSelectedRiff.Get()}, {kKeyEditStart, mSelectedStart}}));
}

void DSongTimeline::MoveGhost(float x)
{
    // Lifting a block can shorten the song, and PositionAt has to use the extent that results. The
    // refresh also has the ghost rendered at its new place.
    Refresh();
    mSelectedStart = mPlaylist.NearestEditBoundary(PositionAt(x));
    mGhostX = GraphicsContext()->ToDeviceX(x);
}

void DSongTimeline::InsertCarriedRiff(float x)
{
    auto* riff = mSelectedRiff.Get<DRiffBay>();
    if (!riff)
        return;
    const int64_t start = mPlaylist.NearestEditBoundary(PositionAt(x));
    const int64_t length = riff->GetTransport()->LengthInSamples();
    mPlaylist.AddEdit(riff, start, length, 0);
    SendToTarget(MakeMessage(
        kMsgAddSongEdit, {{kKeyRiff, riff}, {kKeyEditStart, start}, {kKeyEditLength, length}, {kKeyEditOffset, 0}}));
}

// The block has left the song already, and stays out of it unless it is brought back.
void DSongTimeline::DragBlockAway(DPoint point)
{
    if (const auto* riff = mSelectedRiff.Get<DRiffBay>())
        Window()->BeginDrag(AbsoluteOrigin() + point, MakeDragImage(*riff), 1.0f, {},
                            MakeMessage(kMsgRiffDrag, {{kKeyMovedRiff, riff}}));
    ClearDrag();
}

void DSongTimeline::ClearDrag()
{
    SetGesture(Gesture::None);
    mSelectedRiff = {};
    Refresh();
}

} // namespace marrowfen
