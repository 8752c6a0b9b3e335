#pragma once

#include "controls/DPanelControl.h"
#include "foundation/DFunkyObserverNode.h"

#include <array>

namespace marrowfen {

class DBitmapContext;
class DRiffBay;
class DRiffBrickView;
class DSongLayersPanelView;

/// The riffs of the song as a scrolling grid of bricks, which follows the notices of its target, the riff switcher.
/// Each riff lies where its "listcolumn" and "listrow" say, and an empty row is kept below the last one. The
/// song-layers riff has a panel of its own, which the list adds to its parent view.
///
/// As an observer of the riff bridge, the list holds back the riffs that arrive during a synchronisation.
class DRiffListView : public DPanelControl {
public:
    static constexpr size_t kColumns = 6;
    static constexpr size_t kMinimumRows = 3;
    /// A stored row beyond these comes from a damaged song.
    static constexpr int64_t kMaximumStoredRows = 256;

    DRiffListView(const std::string& name, DPanelResourcePtr resource, int index);
    ~DRiffListView() override;

    size_t RowCount() const { return mGrid.size(); }
    DRiffBrickView* BrickAt(size_t column, size_t row) const { return mGrid.at(row).at(column); }

    /// While a brick is dragged, the list scrolls when the pointer is held just above or below it.
    void SetDragScrolling(bool on);
    void ClearAllLoading();

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void MouseWheel(DPoint point, int buttons, int delta) override;
    void Timer() override;
    void Moved() override;

private:
    using Row = std::array<DRiffBrickView*, kColumns>;

    void AddRow();
    void TrimRows();
    void FitContentToRows();
    DRiffBrickView* FindBrick(const DRiffBay* riff);
    DRiffBrickView* FindEmptyBrick();
    DRiffBrickView* StoredBrick(const DRiffBay& riff);
    void ScrollToBrick(const DRiffBrickView* brick);

    void RiffAdded(DRiffBay* riff);
    void PlaceRiff(DRiffBay& riff);
    void WatchColumnRow(const DRiffBay& riff);
    void HighlightRiff(DRiffBay* riff);
    void SetCurrentBrick(DRiffBrickView* brick);
    void RemoveRiff(DRiffBay* riff);
    void ColumnRowChanged(const DMessagePtr& notice);
    void MoveToStoredBrick(DRiffBrickView& from);

    void EndSynchronisation();
    void FinishReplay(DRiffBay& riff);

    DSongLayersPanelView* mSongLayersPanel = nullptr;
    std::unique_ptr<DBitmapContext> mColorGrid;
    std::vector<Row> mGrid;
    DRiffBrickView* mCurrentBrick = nullptr;
    DFunkyObserverNode<DRiffListView> mPlaceWatcher;
    float mMinimumHeight = 0;
    float mDragScrollStep = 0; // Per tick; negative is upwards.
    std::vector<DNodeRef> mPendingRiffs;
    bool mSyncing = false;
    bool mReplaying = false;
};

} // namespace marrowfen
