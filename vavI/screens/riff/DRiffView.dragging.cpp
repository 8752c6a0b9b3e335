// The current panel, and dragging it to another place in the stack.

#include "screens/riff/DRiffView.h"

#include "screens/ScreensMessages.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

constexpr float kStripHeight = 2.0f;
constexpr float kSlowestScroll = 0.5f; // Per tick, at a strip's inner edge; it grows with the distance from there.

constexpr int kFlashAfterMove = 100;
constexpr int kFlashAfterMiss = 80;
constexpr int kFadePerTick = 10;

constexpr float kHighlightMargin = 0.1f;
constexpr float kOutlineWidth = 0.25f;
constexpr float kInsertionLineWidth = 0.3f;
constexpr DColor kHighlight{255, 255, 0, 80};
constexpr DColor kOutline{242, 181, 68, 255};
constexpr DColor kInsertionLine{0, 255, 0, 80};
constexpr DColor kIdleStrip{80, 80, 80, 80};
constexpr DColor kActiveStrip{180, 180, 180, 80};

} // namespace

/// The part of the stack that the parent shows.
DRect DRiffView::VisibleRect() const
{
    const DView& area = *ParentView();
    return {area.Bounds().x, area.Bounds().y, area.Frame().width, area.Frame().height};
}

DRect DRiffView::StripRect(Strip strip) const
{
    const DRect visible = VisibleRect();
    return {visible.x, strip == Strip::Top ? visible.y : visible.Bottom() - kStripHeight, visible.width, kStripHeight};
}

void DRiffView::MouseDown(DPoint point, int)
{
    const auto hit = std::find_if(mOrder.begin(), mOrder.end(),
                                  [&](int number) { return mPanels[number]->Frame().Contains(point); });
    if (hit == mOrder.end() || mPanels[*hit] == mCurrentPanel)
        return;
    if (mCurrentPanel)
        mCurrentPanel->SetSelected(false);
    mCurrentPanel = mPanels[*hit];
    mCurrentPanel->SetSelected(true);
    Invalidate();
}

void DRiffView::SetDragging(bool dragging, DRiffLayerPanelView* panel)
{
    mDragging = dragging;
    mActiveStrip = Strip::None;
    if (dragging) {
        mCurrentPanel = panel;
        mLastPointer = panel ? panel->Frame().Center() : DPoint{};
        mAwaitsDrop = true;
        mHighlightLevel = 0;
    }
    SetMouseListener(dragging);
    UpdateTimer();
    Invalidate();
}

void DRiffView::MouseMoved(DPoint point, int)
{
    if (!mDragging)
        return;
    mLastPointer = point;
    mActiveStrip = Strip::None;
    if (const DRect top = StripRect(Strip::Top); top.Contains(point)) {
        mActiveStrip = Strip::Top;
        mScrollStep = -(kSlowestScroll + top.Bottom() - point.y);
    } else if (const DRect bottom = StripRect(Strip::Bottom); bottom.Contains(point)) {
        mActiveStrip = Strip::Bottom;
        mScrollStep = kSlowestScroll + point.y - bottom.y;
    }
    UpdateTimer();
    Invalidate();
}

void DRiffView::MouseUp(DPoint point, int)
{
    if (!mDragging)
        return;
    mLastPointer = point;
    SetDragging(false, nullptr);
}

// The release arrives twice: once because the view was listening, and again on its way down the tree of views.
void DRiffView::Drop(const DMessagePtr& message)
{
    if (message->Int32Or(kKeyDragging, kMsgData) == kMsgLayerDrag && std::exchange(mAwaitsDrop, false))
        DropLayer();
}

/// The number of panels that would lie above one dropped now.
int DRiffView::NearestLayer() const
{
    return static_cast<int>(std::count_if(mOrder.begin(), mOrder.end(), [this](int number) {
        return mPanels[number]->Frame().Center().y < mLastPointer.y;
    }));
}

void DRiffView::DropLayer()
{
    if (!mCurrentPanel)
        return;
    // What is scrolled out of sight lies under other views, such as the riffs that a layer can be dropped on.
    if (!VisibleRect().Contains(mLastPointer))
        return StartHighlight(kFlashAfterMiss);

    const int from = PositionOf(mCurrentPanel);
    const int gap = NearestLayer();
    const int to = gap > from ? gap - 1 : gap;
    if (to == from)
        return;
    const int number = mOrder[from];
    mOrder.erase(mOrder.begin() + from);
    mOrder.insert(mOrder.begin() + to, number);
    StartHighlight(kFlashAfterMove);
    RenumberLayers();
    Reveal(mCurrentPanel);
}

// Ticks.

void DRiffView::UpdateTimer()
{
    SetTimer(mActiveStrip != Strip::None || mHighlightLevel > 0 || !mPostponedLayers.empty());
}

void DRiffView::Timer()
{
    BuildDuePanels();
    if (mActiveStrip != Strip::None)
        AutoScroll();
    if (mHighlightLevel > 0)
        FadeHighlight();
}

void DRiffView::AutoScroll()
{
    DView& area = *ParentView();
    const float before = area.Bounds().y;
    area.SetScrollPosition(0, before + mScrollStep);
    mLastPointer.y += area.Bounds().y - before;
}

void DRiffView::StartHighlight(int level)
{
    mHighlightLevel = level;
    UpdateTimer();
}

void DRiffView::FadeHighlight()
{
    mHighlightLevel = std::max(mHighlightLevel - kFadePerTick, 0);
    if (mHighlightLevel == 0)
        mCurrentPanel = nullptr;
    UpdateTimer();
    Invalidate();
}

// Drawing.

void DRiffView::DrawOverChildren(const DRect&)
{
    DGraphicsContext& context = *GraphicsContext();
    DGraphicsState state = DrawingState();
    if (mCurrentPanel) {
        state.strokeColor = kOutline;
        state.lineWidth = kOutlineWidth;
        state.fillColor = mDragging ? kHighlight : kHighlight.WithAlpha(static_cast<uint8_t>(mHighlightLevel));
        const DScopedState pushed(context, state);
        const DRect area = ToWindow(mCurrentPanel->Frame());
        if (mDragging || mHighlightLevel > 0)
            context.FillRect(area.Inset(-kHighlightMargin, -kHighlightMargin));
        else // Within the panel, so that whatever repaints the panel repaints all of the outline.
            context.StrokeRect(area.Inset(kOutlineWidth / 2, kOutlineWidth / 2));
    }
    if (mDragging)
        DrawDragMarks(state);
}

void DRiffView::DrawDragMarks(DGraphicsState state)
{
    DGraphicsContext& context = *GraphicsContext();
    state.fillColor = mActiveStrip == Strip::None ? kIdleStrip : kActiveStrip;
    state.strokeColor = kInsertionLine;
    state.lineWidth = kInsertionLineWidth;
    const DScopedState pushed(context, state);
    for (const Strip strip : {Strip::Top, Strip::Bottom})
        context.FillRect(ToWindow(StripRect(strip)));
    // A line is drawn above its coordinate, which for the first gap would be out of sight.
    const DPoint left = AbsoluteOrigin() + DPoint{0, std::max(TopOf(NearestLayer()), kInsertionLineWidth)};
    context.DrawLine(left, left + DPoint{Frame().width, 0});
}

} // namespace marrowfen
