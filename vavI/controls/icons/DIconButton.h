#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

class DControlStringNode;

/// Shows a layer's icon, and while it is pressed the grid of the others. An icon that has no others is a musician's,
/// and a click opens their profile. A value that cannot be shown is replaced in the node by one that can.
class DIconButton : public DPanelControl {
public:
    DIconButton(const std::string& name, DPanelResourcePtr resource, int index);
    ~DIconButton() override;

    /// A layer's button may be so near the top of the window that its grid has to open downwards.
    void SetInLayerPanel(bool inLayerPanel) { mInLayerPanel = inLayerPanel; }

    /// The value that the picture stands for.
    const std::string& ShownPath() const { return mShownPath; }

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void Timer() override;
    void TargetChanged() override;

private:
    void FollowIcon(DControlStringNode& icon);
    void ShowStockIcon(DControlStringNode& icon, const std::string& value);
    void ShowPicture(const std::string& value);
    void LoadPicture();
    size_t ChoiceCount() const;
    void OpenGrid();
    void CloseGrid();

    DNodeRef mGrid; // The window owns the grid, and it lasts only while it is shown.
    DBitmap mPicture;
    std::string mShownPath;
    bool mInLayerPanel = false;
    bool mMemberPageArmed = false;
};

} // namespace marrowfen
