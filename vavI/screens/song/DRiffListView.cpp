/*
 * The list keeps a grid of bricks in step with the riffs of a song. Notices reach Handle, which
 * places, highlights or removes a riff, while a change to a riff's stored place comes through
 * mPlaceWatcher and moves it to another brick. While a shared song synchronises, new riffs wait in
 * mPendingRiffs and are afterwards sent through Handle again, the latest first. The grid and the
 * song-layers panel are built in AttachedToWindow, and riff notices that come before that are
 * dropped. Rows are added and trimmed as riffs move, and the scrolled content is fitted to them
 * each time.
 */
#include "screens/song/DRiffListView.h"

#include "collaboration/DRiffBridge.h"
#include "foundation/files/AppFolders.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/song/DRiffBrickView.h"
#include "screens/song/DSongLayersPanelView.h"
#include "windowing/graphics/DBitmapContext.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

constexpr char kBrickName[] = "RiffBrick";
constexpr char kColorGridEntry[] = "main.dat?riffbrickcolorgrid.bmp";
constexpr char kSongTimelineFromMainView[] = ".songview.songtimeline";

constexpr float kBottomTrim = 0.4f;
constexpr float kWheelPerUnit = 25.7f; // A notch is a row of bricks.
constexpr float kScrollStripHeight = 2.0f;
constexpr float kDragScrollStep = 1.0f;

/// Null for a riff that has left the song, although a notice may still be keeping it alive.
DRiffBay* IfInSong(DRiffBay* riff)
{
    return riff && !riff->IsDetaching() ? riff : nullptr;
}

} // namespace

// The watcher is an observer of its own, so notices about places reach ColumnRowChanged apart from
// those of the target.
DRiffListView::DRiffListView(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index),
      mPlaceWatcher("columnrowwatcher", this, &DRiffListView::ColumnRowChanged)
{
    AddChild(mPlaceWatcher);
}

// Defined here because destroying the unique_ptr needs the complete DBitmapContext, which the
// header only declares.
DRiffListView::~DRiffListView() = default;

void DRiffListView::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    SetScrollable(/*horizontal=*/false, /*vertical=*/true);
    SetMouseCapture(true);
    SetHeight(Frame().height - kBottomTrim);
    // Read after the trim and before the first AddRow, whose FitContentToRows relies on it.
    mMinimumHeight = Frame().height;
    // The view can be attached again; its rows and panel are then kept, not built twice.
    if (!mGrid.empty())
        return FitContentToRows();

    mColorGrid = std::make_unique<DBitmapContext>(DBitmap(GetResourcesFolder() + kColorGridEntry), false);
    while (RowCount() < kMinimumRows)
        AddRow();
    mSongLayersPanel = ParentView()->AddView(DPivanePanelFactory::Instance()->CreateSongLayersPanel());
    Moved();
}

void DRiffListView::Moved()
{
    // The panel is a child of the parent view, so it has to be moved along with the list. It is
    // null until AttachedToWindow has made it.
    if (mSongLayersPanel)
        mSongLayersPanel->SetPosition(Frame().Origin());
}

// The grid

void DRiffListView::AddRow()
{
    const DPanelResourcePtr resource = DPivanePanelFactory::Instance()->RiffBrickResource();
    const int description = resource->IndexOfControl(kBrickName);
    // Taken before emplace_back, so it is the index of the new row: with 3 rows present it is 3.
    const int row = static_cast<int>(RowCount());
    const float columnWidth = Frame().width / kColumns;

    int column = 0;
    // Each `brick` refers to a slot inside mGrid, so nothing in this loop may add another row,
    // which could move the slots.
    for (DRiffBrickView*& brick : mGrid.emplace_back()) {
        brick = AddView(std::make_unique<DRiffBrickView>(kBrickName, resource, description));
        brick->SetListPosition(column, row);
        if (mColorGrid->Width() > 0 && mColorGrid->Height() > 0)
            brick->Background().color =
                mColorGrid->GetPixel(column % mColorGrid->Width(), 2 * row % mColorGrid->Height());

        // Flush right, which leaves room for the song layers panel.
        const DRect size = brick->Frame();
        // In a list 36 wide with bricks 5 wide, left is 6 and the sixth brick runs from 31 to 36.
        const float left = Bounds().width - kColumns * size.width;
        brick->SetPosition({left + static_cast<float>(column) * std::min(size.width, columnWidth),
                            static_cast<float>(row) * size.height});
        ++column;
    }
    FitContentToRows();
}

void DRiffListView::TrimRows()
{
    const auto isEmpty = [](const Row& row) { return std::ranges::none_of(row, &DRiffBrickView::Riff); };
    // The last row goes only while the one above it is empty too, which leaves one empty row under
    // the riffs. With six rows and the last riff in row 2, rows 5 and 4 go and row 3 stays.
    while (RowCount() > kMinimumRows && isEmpty(mGrid.back()) && isEmpty(mGrid[RowCount() - 2])) {
        for (DRiffBrickView* brick : mGrid.back()) {
            // Forgotten before the brick is removed, so that SetCurrentBrick does not reach for a
            // view that is gone.
            if (brick == mCurrentBrick)
                mCurrentBrick = nullptr;
            RemoveView(brick)->Detach();
        }
        mGrid.pop_back();
        FitContentToRows();
        ScrollToBrick(mCurrentBrick);
    }
}

void DRiffListView::FitContentToRows()
{
    DRect content = Bounds();
    content.height = std::max(mGrid.back().front()->Frame().Bottom(), mMinimumHeight);
    // When rows vanish, the scroll offset is pulled back to the new end: with content 12 high and
    // a minimum of 9, an offset of 5 becomes 3.
    content.y = std::min(content.y, content.height - mMinimumHeight);
    SetBounds(content);
}

/// With null, the first empty brick. Whichever is found has a row below it afterwards.
DRiffBrickView* DRiffListView::FindBrick(const DRiffBay* riff)
{
    for (size_t row = 0; row < RowCount(); ++row) {
        const auto found = std::ranges::find(mGrid[row], riff, &DRiffBrickView::Riff);
        if (found == mGrid[row].end())
            continue;
        // Copied out first, since AddRow may reallocate mGrid and leave `found` dangling.
        DRiffBrickView* brick = *found;
        if (row + 1 == RowCount())
            AddRow();
        return brick;
    }
    return nullptr;
}

DRiffBrickView* DRiffListView::FindEmptyBrick()
{
    if (DRiffBrickView* brick = FindBrick(nullptr))
        return brick;
    // With every brick taken, the first empty one is now in the new row, and the second search
    // adds another row below it.
    AddRow();
    return FindBrick(nullptr);
}

/// Null when no grid could have the riff's place.
DRiffBrickView* DRiffListView::StoredBrick(const DRiffBay& riff)
{
    const int64_t column = riff.GetListColumn();
    const int64_t row = riff.GetListRow();
    // Checked before any row is added, so a wild number cannot make the grid grow.
    if (column < 0 || std::cmp_greater_equal(column, kColumns) || row < 0 || row >= kMaximumStoredRows)
        return nullptr;
    // Row 10 in a grid of 4 adds rows until there are 11.
    while (std::cmp_greater_equal(row, RowCount()))
        AddRow();
    return BrickAt(static_cast<size_t>(column), static_cast<size_t>(row));
}

// The riffs

void DRiffListView::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgRiffAdded:
        return RiffAdded(IfInSong(message->GetNode<DRiffBay>(kKeyRiff)));
    case kMsgCurrentRiff:
        return HighlightRiff(message->GetNode<DRiffBay>(kKeyRiff));
    case kMsgRiffRemoved:
        return RemoveRiff(message->GetNode<DRiffBay>(kKeyRiff));
    default:
        DPanelControl::Handle(message);
    }
}

void DRiffListView::RiffAdded(DRiffBay* riff)
{
    // TargetValueChanged sees the end of a synchronisation only through a connected bridge.
    // Without one the flag would hold back every later riff, so the state is reset here.
    if (mSyncing && !DRiffBridge::Connected()) {
        mPendingRiffs.clear();
        mSyncing = mReplaying = false;
    }
    // The panel is made after the grid, so a null one also means that there may be no bricks yet.
    if (!riff || !mSongLayersPanel)
        return;
    if (riff->IsSongLayersRiff())
        return mSongLayersPanel->SetTarget(riff);
    if (mSyncing)
        return mPendingRiffs.push_back(riff);

    PlaceRiff(*riff);
    // Only the first riff placed after a synchronisation gets this; the exchange clears the flag
    // for the rest.
    if (std::exchange(mReplaying, false))
        FinishReplay(*riff);
}

void DRiffListView::PlaceRiff(DRiffBay& riff)
{
    // A riff announced twice keeps its brick and is not watched a second time.
    if (FindBrick(&riff))
        return;
    DRiffBrickView* brick = StoredBrick(riff);
    // If the stored brick is taken or impossible, the first empty one is used, and SetTarget makes
    // the brick write that new place into the riff.
    if (!brick || brick->Riff())
        brick = FindEmptyBrick();
    brick->SetTarget(&riff);
    ScrollToBrick(brick);
    WatchColumnRow(riff);
}

void DRiffListView::WatchColumnRow(const DRiffBay& riff)
{
    for (const char* name : {"listcolumn", "listrow"})
        if (DNode* node = riff.FindChild(name))
            node->AddObserver(&mPlaceWatcher);
}

void DRiffListView::HighlightRiff(DRiffBay* riff)
{
    if (!riff || !mSongLayersPanel)
        return;
    if (riff->IsSongLayersRiff()) {
        SetCurrentBrick(nullptr);
        // The highlight is either on a brick or on the panel, so each branch clears the other. A
        // riff found in no brick changes nothing.
        mSongLayersPanel->SetHighlighted(true);
    } else if (DRiffBrickView* brick = FindBrick(riff)) {
        SetCurrentBrick(brick);
        mSongLayersPanel->SetHighlighted(false);
        ScrollToBrick(brick);
    }
}

void DRiffListView::SetCurrentBrick(DRiffBrickView* brick)
{
    if (mCurrentBrick)
        mCurrentBrick->SetHighlighted(false);
    mCurrentBrick = brick;
    if (brick)
        brick->SetHighlighted(true);
}

void DRiffListView::RemoveRiff(DRiffBay* riff)
{
    if (!riff || !mSongLayersPanel)
        return;
    if (riff->IsSongLayersRiff())
        mSongLayersPanel->SetHighlighted(false);
    else if (DRiffBrickView* brick = FindBrick(riff))
        brick->SetTarget(nullptr);
}

void DRiffListView::ColumnRowChanged(const DMessagePtr& notice)
{
    if (mSyncing)
        return;
    // The riff is taken from the bricks, not from the tree, where the engine may be removing it.
    for (size_t row = 0; row < RowCount(); ++row)
        for (DRiffBrickView* brick : mGrid[row])
            if (brick->Riff() &&
                (notice->Has(brick->BoundPath() + ".listcolumn") || notice->Has(brick->BoundPath() + ".listrow")))
                return MoveToStoredBrick(*brick);
}

void DRiffListView::MoveToStoredBrick(DRiffBrickView& from)
{
    DRiffBay* riff = from.Riff();
    DRiffBrickView* to = StoredBrick(*riff);
    // A riff already in its stored brick finds that brick taken by itself. This also ends the
    // round when the notice comes from the place SetTarget wrote.
    if (!to || to->Riff())
        return;
    // Emptied first, so the riff is never the target of two bricks at once.
    from.SetTarget(nullptr);
    to->SetTarget(riff);
    if (&from == mCurrentBrick)
        SetCurrentBrick(to);
    if (std::ranges::count(mGrid.back(), to) > 0)
        AddRow();
    else
        TrimRows();
}

// Shared songs

void DRiffListView::TargetValueChanged(const DMessagePtr& notice)
{
    if (notice->Has(kKeyClearAll)) {
        ClearAllLoading();
        mReplaying = false;
    } else if (const DRiffBridge* bridge = DRiffBridge::Connected()) {
        const std::string step = notice->StringOr(bridge->Path());
        if (step == kSyncBegan)
            mSyncing = true;
        else if (step == kSyncEnded)
            EndSynchronisation();
    }
}

void DRiffListView::EndSynchronisation()
{
    const std::vector<DNodeRef> pending = std::exchange(mPendingRiffs, {});
    // Cleared before the riffs are sent again, or RiffAdded would only put them back in the
    // pending list.
    mSyncing = false;
    mReplaying = !pending.empty();
    // The latest comes first, and so becomes the current riff.
    for (auto riff = pending.rbegin(); riff != pending.rend(); ++riff)
        SendMessage(this, MakeMessage(kMsgRiffAdded, {{kKeyRiff, riff->Get()}}));
}

void DRiffListView::FinishReplay(DRiffBay& riff)
{
    HighlightRiff(&riff);
    SendMessageTo(std::string(kPathMainView) + kSongTimelineFromMainView, MakeMessage(kMsgSongPlaylistRead));
    if (auto* switcher = Target<DRiffSwitcher>())
        switcher->PostSelectRiff(&riff);
}

void DRiffListView::ClearAllLoading()
{
    for (const Row& row : mGrid)
        for (DRiffBrickView* brick : row)
            brick->ClearLoading();
}

// Scrolling

void DRiffListView::ScrollToBrick(const DRiffBrickView* brick)
{
    // No brick counts as an empty rectangle at the origin, which scrolls to the top. Otherwise the
    // list moves just far enough: in a frame 10 high at offset 0, a brick ending at 14 gives 4.
    const DRect place = brick ? brick->Frame() : DRect{};
    if (place.y < Bounds().y)
        SetScrollPosition(0, place.y);
    else if (place.Bottom() > Bounds().y + Frame().height)
        SetScrollPosition(0, place.Bottom() - Frame().height);
}

void DRiffListView::MouseWheel(DPoint, int, int delta)
{
    // A positive delta scrolls towards the top: 257 moves the content by 10 units.
    SetScrollPosition(Bounds().x, Bounds().y - static_cast<float>(delta) / kWheelPerUnit);
}

void DRiffListView::SetDragScrolling(bool on)
{
    SetMouseListener(on);
    // The timer is off at both ends of a drag; only MouseMoved starts it, once the pointer is in a
    // strip.
    SetTimer(false);
}

void DRiffListView::MouseMoved(DPoint point, int)
{
    if (!IsMouseListener())
        return;
    // The point counts from the top of the content, the strips from the visible frame, so the
    // scroll offset is taken off.
    const DPoint inFrame = point - Bounds().Origin();
    const DRect upperStrip{0, -kScrollStripHeight, Frame().width, kScrollStripHeight};
    const DRect lowerStrip{0, Frame().height, Frame().width, kScrollStripHeight};
    // The downward step is also set outside both strips, where it has no effect because the timer
    // is off.
    mDragScrollStep = upperStrip.Contains(inFrame) ? -kDragScrollStep : kDragScrollStep;
    SetTimer(upperStrip.Contains(inFrame) || lowerStrip.Contains(inFrame));
}

void DRiffListView::MouseUp(DPoint, int)
{
    SetDragScrolling(false);
}

void DRiffListView::Timer()
{
    // Stops at the top: an offset of 0.5 with a step of -1 gives 0.
    SetScrollPosition(0, std::max(Bounds().y + mDragScrollStep, 0.0f));
}

} // namespace marrowfen
