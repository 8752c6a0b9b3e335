#pragma once

#include "controls/DPanelControl.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DPopupMenu.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

class DRiffBay;

/// One cell of the riff list: empty, or showing the riff that is its target. A click selects the riff, a drag moves or
/// (with the secondary button) copies it, and riffs and layers can be dropped on it. The cell decides the riff's
/// colour, which is that of the brick's background.
class DRiffBrickView : public DPanelControl {
public:
    DRiffBrickView(const std::string& name, DPanelResourcePtr resource, int index);

    /// Null for an empty brick.
    DRiffBay* Riff() const;
    /// The riff's title, cut to fit the brick.
    std::string ShownName() const;

    void SetListPosition(int64_t column, int64_t row);
    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return mCurrent; }

    /// A brick that has asked for a riff says "Loading" until it is given one, or until this is called.
    void ClearLoading();
    bool IsLoading() const { return mLoading; }

    /// These ask the application for a new riff; with `placeHere`, in this cell.
    void SendCopyRiff(DRiffBay* riff, bool placeHere);
    void SendCopyLayer(const DMessage& layer, bool placeHere);

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void Drop(const DMessagePtr& message) override;
    void TargetChanged() override;

private:
    enum class Press { None, Primary, Secondary };

    void SetPress(Press press);
    std::shared_ptr<DBitmap> MakeDragImage();
    void SelectRiff();
    void UpdateMenuChoices();
    void OpenMenu();
    void ObeyMenu(const std::string& choice);
    void DropRiff(const DMessage& payload);
    void DropLayer(const DMessage& payload);
    void RefuseLayer(const std::string& reason);
    void RequestRiff(const DMessagePtr& command, bool placeHere);

    bool mCurrent = false;
    bool mLoading = false;
    std::string mName;
    int64_t mColumn = 0;
    int64_t mRow = 0;
    DBitmap mEmptyImage;
    DBitmap mRiffImage;
    DBitmap mCurrentImage;
    DRect mTextRect;
    DNodeRef mTitleNode;
    DControlStringNode mMenuSelection{"menuselection", "None"};
    DPopupMenu mMenu;
    Press mPress = Press::None;
    DPoint mPressPoint;
};

} // namespace marrowfen
