#pragma once

#include "windowing/graphics/DBitmap.h"
#include "windowing/views/DView.h"

#include <deque>

namespace marrowfen {

class DBitmapContext;

/// The grid of an icon node's choices, for use as a window's pop-up view, opened by a press. A release picks the
/// picture under the pointer, if there is one, and closes the grid; but the release of the opening press leaves it
/// open unless it picks.
class DMatrixBitmapSelectorView : public DView {
public:
    DMatrixBitmapSelectorView(const std::string& name, const DRect& frame);
    ~DMatrixBitmapSelectorView() override;

    /// Draws the pictures into their cells, and sizes the view to hold them.
    virtual void BuildGrid();

    /// Leaves the window, if it is its pop-up view, and is deleted soon afterwards.
    void Close();

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(const DRect& update) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void Timer() override;
    void TargetChanged() override;

private:
    struct Item {
        std::string path;
        DBitmap picture;
        bool awaited = true;
        /// Empty while there is no picture, so that it cannot be picked.
        DRect cell;
    };

    void ListItems();
    void LoadPictures();
    const Item* ItemAt(DPoint point) const;

    std::deque<Item> mItems;
    const Item* mHovered = nullptr;
    bool mAwaitsOpeningRelease = true;
    std::unique_ptr<DBitmapContext> mGridImage;
};

} // namespace marrowfen
