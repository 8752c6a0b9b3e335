/*
 * Lays an icon node's choices out as a near-square grid of pictures and writes the path of the
 * picked one back into the node. A new target or value relists the items; BuildGrid then loads
 * what it can, composes one off-screen bitmap and sizes the view, and the timer repeats that step
 * while downloads are pending. Draw copies the finished bitmap and outlines the hovered cell. The
 * cells recorded during building also serve the hit tests of the mouse handlers.
 */
#include "controls/icons/DMatrixBitmapSelectorView.h"

#include "controls/icons/LayerIcons.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/graphics/DBitmapContext.h"

#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

constexpr int kCellPixels = 50;
constexpr float kMargin = 1.0f;
constexpr DColor kBoxColor{74, 58, 45, 255};
constexpr DColor kOutlineColor{255, 255, 255, 255};
constexpr float kOutlineWidth = 0.1f;
constexpr float kOutlineRadius = 1.0f;

DRect PixelRect(int x, int y, int width, int height)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

DRect WholeOf(const DBitmap& bitmap)
{
    return PixelRect(0, 0, bitmap.Width(), bitmap.Height());
}

} // namespace

DMatrixBitmapSelectorView::DMatrixBitmapSelectorView(const std::string& name, const DRect& frame) : DView(name, frame)
{
    Background() = {
        .drawn = true, .style = BackgroundStyle::RoundedBox, .color = kBoxColor, .borderColor = kOutlineColor};
}

DMatrixBitmapSelectorView::~DMatrixBitmapSelectorView() = default;

void DMatrixBitmapSelectorView::Close()
{
    // A grid that is not the window's current pop-up returns here, so it cannot take down another
    // view's pop-up.
    if (!Window() || Window()->GetPopupView() != this)
        return;
    ForgetTarget();
    // This is mostly called from one of the grid's own handlers, which it has to outlive.
    MainLoop::Post([closed = std::shared_ptr<DView>(Window()->SetPopupView(nullptr))] {});
}

void DMatrixBitmapSelectorView::TargetChanged()
{
    // An open grid offers the pictures of the node that it was opened for, and no others.
    if (mGridImage)
        Close();
    TargetValueChanged(TargetState());
}

void DMatrixBitmapSelectorView::TargetValueChanged(const DMessagePtr&)
{
    // The order matters, because BuildGrid lays out whatever mItems holds at that moment.
    ListItems();
    BuildGrid();
}

void DMatrixBitmapSelectorView::AttachedToWindow()
{
    BuildGrid();
}

void DMatrixBitmapSelectorView::DetachedFromWindow()
{
    mGridImage.reset();
}

void DMatrixBitmapSelectorView::ListItems()
{
    mItems.clear();
    // This points into mItems, so it must not survive the clearing of the list.
    mHovered = nullptr;
    std::vector<std::string> choices;
    if (auto* icon = Target<DControlStringNode>())
        icon->GetChoices(choices);
    // A musician's icon keeps its value, a stock icon becomes its full path, and any other choice
    // yields an empty path and gets no cell.
    for (const std::string& choice : choices)
        if (std::string path = IsUserIcon(choice) ? choice : StockIconPath(choice); !path.empty())
            mItems.emplace_back().path = std::move(path);
}

void DMatrixBitmapSelectorView::LoadPictures()
{
    bool waiting = false;
    for (Item& item : mItems) {
        // Once an answer is final, whether the picture loaded or failed, the item is not asked for
        // again. Rebuilding the grid therefore repeats only the pending loads.
        item.awaited = item.awaited && LoadIconOrWait(item.path, item.picture);
        waiting = waiting || item.awaited;
    }
    SetTimer(waiting);
}

void DMatrixBitmapSelectorView::Timer()
{
    BuildGrid();
}

void DMatrixBitmapSelectorView::BuildGrid()
{
    // Without items there would be zero columns, and the row count below would divide by zero.
    if (mItems.empty() || !Window())
        return;
    LoadPictures();
    const int count = static_cast<int>(mItems.size());
    // The columns are the square root rounded up, and the rows are rounded up in turn: 5 items
    // give 3 columns and (5 + 2) / 3 = 2 rows, 7 items give 3 and 3.
    const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
    const int rows = (count + columns - 1) / columns;
    mGridImage = std::make_unique<DBitmapContext>(columns * kCellPixels, rows * kCellPixels, GraphicsContext());

    for (int i = 0; i < count; ++i) {
        Item& item = mItems[static_cast<size_t>(i)];
        // The place stays blank rather than being closed up, so pictures that arrive later do not
        // shift the others.
        if (!item.picture.IsValid())
            continue;
        // In a grid of 3 columns, item 5 lies in column 2 of row 1, at pixel (100, 50).
        const DRect pixels = PixelRect(i % columns * kCellPixels, i / columns * kCellPixels, kCellPixels, kCellPixels);
        // The picture is placed in pixels of the grid bitmap, while the cell is kept in view units
        // and moved by the margin, to match where Draw puts the bitmap.
        item.cell = GraphicsContext()->FromDeviceRect(pixels).Offset({kMargin, kMargin});
        mGridImage->DrawBitmapPart(item.picture, WholeOf(item.picture), pixels);
    }
    const DRect grid = GraphicsContext()->FromDeviceRect(WholeOf(*mGridImage));
    SetSize(grid.width + 2 * kMargin, grid.height + 2 * kMargin);
    Invalidate();
}

void DMatrixBitmapSelectorView::Draw(const DRect&)
{
    if (!Target() || !mGridImage)
        return;
    DGraphicsContext& context = *GraphicsContext();
    context.DrawBitmapPart(*mGridImage, WholeOf(*mGridImage), WindowFrame().Inset(kMargin, kMargin));
    if (!mHovered)
        return;
    DGraphicsState state = DrawingState();
    state.strokeColor = kOutlineColor;
    state.lineWidth = kOutlineWidth;
    const DScopedState pushed(context, state);
    context.BeginPath();
    context.AddRoundedRect(ToWindow(mHovered->cell).Inset(kOutlineWidth / 3, kOutlineWidth / 3), kOutlineRadius);
    context.StrokePath();
}

const DMatrixBitmapSelectorView::Item* DMatrixBitmapSelectorView::ItemAt(DPoint point) const
{
    for (const Item& item : mItems)
        if (IsStrictlyInside(point, item.cell))
            return &item;
    return nullptr;
}

void DMatrixBitmapSelectorView::MouseMoved(DPoint point, int)
{
    mHovered = ItemAt(point);
    Invalidate();
}

// The grid opens on a press. Were its release to close it, a plain click would show nothing: only a release that
// picks may end the first click, and the next one ends the grid wherever it lets go.
void DMatrixBitmapSelectorView::MouseUp(DPoint point, int)
{
    const Item* picked = ItemAt(point);
    // The exchange clears the flag on the first release whatever it hits, so this return is taken
    // at most once in the view's life.
    if (std::exchange(mAwaitsOpeningRelease, false) && !picked)
        return;
    SetMouseListener(false);
    // The path is copied first, since a change of value leads to ListItems, which destroys the
    // item that it belongs to.
    if (auto* icon = Target<DControlStringNode>(); picked && icon)
        icon->SetValue(std::string(picked->path));
    Close();
}

} // namespace marrowfen
