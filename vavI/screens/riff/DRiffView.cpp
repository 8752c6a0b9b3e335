// The stack of panels, and its order.

#include "screens/riff/DRiffView.h"

#include "controls/selectors/DSelectorView.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DRiffLayerPanelView.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace marrowfen {

namespace {

constexpr float kMarginBelowStack = 1.0f;

} // namespace

DRiffView::DRiffView(const DRect& frame, DRiffBay* riff, DSelectorView* effectEditor)
    : DView((riff ? riff->Name() : "") + "View", frame), mRiff(riff), mEffectEditor(effectEditor)
{
}

DRiffView::~DRiffView() = default;

DRiffBay* DRiffView::Riff() const
{
    return mRiff.Get<DRiffBay>();
}

// A job that holds the window's lock is left to finish before the stack changes.
void DRiffView::WaitForLock() const
{
    const DScopedLock wait(GetLock());
}

void DRiffView::AttachedToWindow()
{
    SetSize(ParentView()->Frame().width, ParentView()->Frame().height);
    SetInterceptsMouse(true);
    SetTransparent(true);
}

void DRiffView::TargetChanged()
{
    DNode* table = Target() ? Target()->FindChild(kLayerIndexesName) : nullptr;
    if (!table)
        return;
    table->AddObserver(this);
    // Behind the notices in which the riff has just told of the layers that it has.
    Post([this] { ReorderLayers(); });
}

// Panels.

DRiffLayerPanelView* DRiffView::PanelOf(const DRiffLayerBay* layer) const
{
    for (const int number : mOrder)
        if (layer && mPanels[number]->Layer() == layer)
            return mPanels[number];
    return nullptr;
}

DRiffLayerPanelView* DRiffView::AddLayerView(DRiffLayerBay* layer, bool loading)
{
    WaitForLock();
    const int number = layer->GetNumber();
    if (mPanels.at(number))
        return mPanels[number];

    DRiffLayerPanelView* panel = AddView(DPivanePanelFactory::Instance()->CreateRiffLayerPanel());
    mPanels[number] = mCurrentPanel = panel;
    Invalidate(); // The outline leaves the panel that had it.
    mOrder.push_back(number);
    mPanelHeight = panel->Frame().height;
    panel->SetTransparent(true);
    panel->SetSelected(true);
    panel->SetTarget(layer);
    if (!loading && DCollaboration::IsSessionActive())
        layer->SetUserIcon(layer->GetOriginalCreator());

    // A table that is ahead of its layers comes from a file or a peer, and writing ours would lose its order.
    const DRiffBay* riff = Riff();
    if (const auto table = riff ? riff->GetLayerIndexes() : std::vector<int32_t>();
        riff && table[number] != DRiffBay::kNoPosition)
        SortByTable(table);
    else if (!loading)
        RenumberLayers();
    Reveal(panel);
    return panel;
}

void DRiffView::RemoveLayerView(DRiffLayerBay* layer, bool deletingAll)
{
    WaitForLock();
    const int number = layer->GetNumber();
    std::erase(mPendingLayers, number);
    std::erase(mPostponedLayers, number);
    DRiffLayerPanelView* panel = std::exchange(mPanels.at(number), nullptr);
    if (!panel)
        return;
    std::erase(mOrder, number);
    if (panel == mCurrentPanel) {
        mCurrentPanel = nullptr;
        mHighlightLevel = 0;
        UpdateTimer();
    }

    // The strip lives on for the next take, which must not inherit the nodes that a message disabled.
    panel->HideMessage();
    if (mEffectsLayer.Get() == layer)
        CloseEffectEditor();

    // One of the panel's own operations may still be on the stack, so it goes a turn later. The message goes with this
    // view if that is destroyed first.
    mRemovedPanels.push_back(RemoveView(panel));
    panel->Detach();
    Post([this, panel] { DeleteLayerView(panel); });

    layer->SetEffectEditing(false);
    if (!deletingAll)
        RenumberLayers();
    ResizeLayersView(kKeepScrollPosition);
}

void DRiffView::DeleteLayerView(const DView* panel)
{
    WaitForLock();
    std::erase_if(mRemovedPanels, [panel](const auto& removed) { return removed.get() == panel; });
}

// Layout.

/// From 0; the number of panels for one that is not in the stack.
int DRiffView::PositionOf(const DRiffLayerPanelView* panel) const
{
    const auto place = std::find_if(mOrder.begin(), mOrder.end(), [&](int number) { return mPanels[number] == panel; });
    return static_cast<int>(place - mOrder.begin());
}

float DRiffView::HeightOf(const DRiffLayerPanelView& panel) const
{
    const bool hasEditor = mEffectsLayer && mEffectsLayer.Get() == panel.Layer();
    return panel.Frame().height + (hasEditor ? mEffectEditor->Frame().height : 0);
}

float DRiffView::TopOf(int position) const
{
    float top = 0;
    for (int above = 0; above < position; ++above)
        top += HeightOf(*mPanels[mOrder[above]]);
    return top;
}

float DRiffView::MaxHeight() const
{
    const int shown = static_cast<int>(mOrder.size());
    const int capacity = Riff() ? Riff()->GetLayerCount() : kLayersPerRiff;
    return TopOf(shown) + mPanelHeight * static_cast<float>(capacity - shown);
}

float DRiffView::MoveLayers()
{
    float top = 0;
    for (const int number : mOrder) {
        mPanels[number]->SetPosition({0, top});
        top += HeightOf(*mPanels[number]);
    }
    if (const DView* edited = PanelOf(mEffectsLayer.Get<DRiffLayerBay>()))
        mEffectEditor->SetPosition({edited->Frame().x, edited->Frame().Bottom()});
    return top + kMarginBelowStack;
}

float DRiffView::ScrollOffsetToReveal(int position) const
{
    const DRect visible = VisibleRect();
    const int count = static_cast<int>(mOrder.size());
    if (position < 0 || count == 0)
        return visible.y;
    if (position == 0 || position > count)
        position = count;
    if (const float top = TopOf(position - 1); top < visible.y)
        return top;
    return std::max(visible.y, TopOf(position) - visible.height);
}

void DRiffView::ResizeLayersView(int reveal)
{
    DView* area = ParentView();
    if (!area || !IsVisible())
        return;
    WaitForLock();
    const float offset = ScrollOffsetToReveal(reveal);
    SetSize(Bounds().width, std::max(MoveLayers(), area->Frame().height));
    area->SetBounds(Bounds());
    area->SetScrollPosition(0, offset);
}

void DRiffView::Reveal(const DRiffLayerPanelView* panel)
{
    const int position = PositionOf(panel);
    ResizeLayersView(position < std::ssize(mOrder) ? position + 1 : kKeepScrollPosition);
}

// The riff's table: for each layer number, its position.

void DRiffView::RenumberLayers()
{
    WaitForLock();
    std::vector<int32_t> table(kLayersPerRiff, DRiffBay::kNoPosition);
    for (size_t position = 0; position < mOrder.size(); ++position)
        table[mOrder[position]] = static_cast<int32_t>(position);
    if (DRiffBay* riff = Riff(); riff && riff->GetLayerIndexes() != table)
        riff->SetLayerIndexes(table, false);
}

bool DRiffView::TableAgrees(const std::vector<int32_t>& table) const
{
    for (size_t number = 0; number < mPanels.size(); ++number)
        if ((mPanels[number] != nullptr) != (table[number] != DRiffBay::kNoPosition))
            return false;
    return true;
}

// A file may give any numbers, so they are only ever compared. Of two equal ones the newer layer goes on top.
void DRiffView::SortByTable(const std::vector<int32_t>& table)
{
    const auto rank = [&](int number) {
        return std::tuple(table[number] == DRiffBay::kNoPosition, table[number], -number);
    };
    std::sort(mOrder.begin(), mOrder.end(), [&](int a, int b) { return rank(a) < rank(b); });
}

void DRiffView::ReorderLayers()
{
    DRiffBay* riff = Riff();
    // Without all of its panels the stack cannot be held to the table; they come back here once built.
    if (mSyncing || !riff || !mPostponedLayers.empty())
        return;
    WaitForLock();
    std::vector<int32_t> table = riff->GetLayerIndexes();
    if (!TableAgrees(table))
        return DoubtTable(*riff, std::move(table));
    SortByTable(table);
    ResizeLayersView(kKeepScrollPosition);
}

// While it loads or deletes layers, the riff changes its table before it tells of them. So a table is only given up if
// it still does not fit once an echo from the riff's thread has come back behind those notices.
void DRiffView::DoubtTable(DRiffBay& riff, std::vector<int32_t> table)
{
    const bool echoIsOnItsWay = !mDoubtedTable.empty();
    if (echoIsOnItsWay)
        return;
    mDoubtedTable = std::move(table);
    riff.Post([&riff, echo = MakeMessage(kMsgRiffEcho, {{kKeyTarget, this}})] { riff.NotifyObservers(echo); });
}

void DRiffView::RiffCaughtUp()
{
    const std::vector<int32_t> doubted = std::exchange(mDoubtedTable, {});
    if (mSyncing || !mPostponedLayers.empty() || !Riff() || Riff()->GetLayerIndexes() != doubted ||
        TableAgrees(doubted))
        return ReorderLayers();
    std::sort(mOrder.begin(), mOrder.end());
    RenumberLayers();
    ResizeLayersView(kKeepScrollPosition);
}

} // namespace marrowfen
