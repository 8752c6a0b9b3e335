#pragma once

#include "riffs/RiffsMessages.h"
#include "windowing/views/DView.h"

#include <array>

namespace marrowfen {

class DRiffBay;
class DRiffLayerBay;
class DRiffLayerPanelView;
class DSelectorView;

/// The layers of one riff, as a stack of panels in a parent view that scrolls. The user reorders them by dragging, and
/// the order is kept in the riff's table. The effect editor opens below the one layer whose effects are being edited.
///
/// The owner adds the view to its parent, adds the editor to the view, and then makes the riff its target.
class DRiffView : public DView {
public:
    /// For ResizeLayersView: reveal no panel.
    static constexpr int kKeepScrollPosition = -1;

    DRiffView(const DRect& frame, DRiffBay* riff, DSelectorView* effectEditor);
    ~DRiffView() override;

    /// Puts a panel at the bottom of the stack; a layer that has one keeps it. While `loading`, the riff's table is
    /// left alone, for it already knows where the layer belongs.
    DRiffLayerPanelView* AddLayerView(DRiffLayerBay* layer, bool loading);
    /// While `deletingAll`, the riff keeps its table itself.
    void RemoveLayerView(DRiffLayerBay* layer, bool deletingAll);

    /// Lays the stack out, and scrolls to the panel at a position counted from 1. Does nothing while hidden.
    void ResizeLayersView(int reveal);
    /// The height that the stack would have if the riff had all the layers that it can hold.
    float MaxHeight() const;

    /// A panel calls this when the user begins to drag it.
    void SetDragging(bool dragging, DRiffLayerPanelView* panel);

    /// Builds the panels of the layers that a file brought while the view could wait for them, once it cannot.
    void BuildDuePanels();

    /// The numbers of the layers shown, from the top.
    const std::vector<int>& Order() const { return mOrder; }
    /// Null for a layer without a panel.
    DRiffLayerPanelView* PanelOf(const DRiffLayerBay* layer) const;

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void AttachedToWindow() override;
    void DrawOverChildren(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void Drop(const DMessagePtr& message) override;
    void Timer() override;
    void TargetChanged() override;

private:
    static constexpr char kLayerIndexesName[] = "layerindexes";

    /// While a panel is dragged, the stack scrolls if the pointer rests on an edge of its visible part.
    enum class Strip { None, Top, Bottom };

    DRiffBay* Riff() const;
    void WaitForLock() const;

    // The stack.
    int PositionOf(const DRiffLayerPanelView* panel) const;
    float HeightOf(const DRiffLayerPanelView& panel) const;
    float TopOf(int position) const;
    float MoveLayers();
    float ScrollOffsetToReveal(int position) const;
    void Reveal(const DRiffLayerPanelView* panel);
    void RenumberLayers();
    void ReorderLayers();
    void SortByTable(const std::vector<int32_t>& table);
    bool TableAgrees(const std::vector<int32_t>& table) const;
    void DoubtTable(DRiffBay& riff, std::vector<int32_t> table);
    void RiffCaughtUp();
    void DeleteLayerView(const DView* panel);
    bool MayPostpone(const DMessage& notice, const DRiffLayerBay& layer) const;
    bool CanWait() const;
    void BuildPostponedPanels();

    // What the riff, the panels and the bridge report.
    void HandleLayerNotice(const DMessage& notice);
    void LayerAdded(DRiffLayerBay& layer);
    void LayerRecorded(DRiffLayerBay& layer, bool loading);
    void ShowLayerMessage(const DMessage& notice);
    void EffectsSwitched(const DMessage& notice);
    void CloseEffectEditor();
    void CoupleTabBar(DRiffLayerPanelView& panel);
    void FinishSync();
    void ConfirmDeleteAll(const DMessagePtr& command);

    // Dragging.
    DRect VisibleRect() const;
    DRect StripRect(Strip strip) const;
    void AutoScroll();
    int NearestLayer() const;
    void DropLayer();
    void StartHighlight(int level);
    void FadeHighlight();
    void UpdateTimer();
    void DrawDragMarks(DGraphicsState state);

    const DNodeRef mRiff;
    DSelectorView* const mEffectEditor;
    DNodeRef mEffectsLayer;

    std::array<DRiffLayerPanelView*, kLayersPerRiff> mPanels{}; // Child views, by layer number.
    std::vector<int> mOrder;
    std::vector<std::unique_ptr<DView>> mRemovedPanels;
    DRiffLayerPanelView* mCurrentPanel = nullptr;
    float mPanelHeight = 3.0f;

    std::vector<int32_t> mDoubtedTable; // Empty unless the table was found not to fit the panels.
    bool mSyncing = false;
    std::vector<int> mPendingLayers;
    // Loaded while the view was hidden or the window busy: while a song opens, each riff is current in turn.
    std::vector<int> mPostponedLayers;

    bool mDragging = false;
    bool mAwaitsDrop = false;
    DPoint mLastPointer;
    Strip mActiveStrip = Strip::None;
    float mScrollStep = 0;
    int mHighlightLevel = 0; // The alpha of the flash after a drop; 0 when there is none.
};

} // namespace marrowfen
