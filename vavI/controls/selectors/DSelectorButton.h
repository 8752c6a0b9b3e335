#pragma once

#include "controls/DPanelView.h"
#include "controls/DSentMessages.h"
#include "windowing/DPopupMenu.h"

namespace marrowfen {

/// One tab of a selector bar, labelled with its name. It writes its value into the selection node and is in front while
/// that holds it, and the lamp at its right end shows and toggles an on/off node.
///
/// A menu tab selects nothing: its arrow offers the choices of a third node, and a strip beside the lamp sends its name
/// to the application as a command.
class DSelectorButton : public DPanelView {
public:
    /// Without an on/off path there is no lamp.
    DSelectorButton(DPanelResourcePtr resource, const std::string& name, std::string value, std::string onOffPath,
                    bool isMenu);

    const std::string& OnOffPath() const { return mOnOffPath; }

    /// Null unbinds, and the node that is bound already changes nothing.
    void BindOnOffNode(DNode* node);
    void BindSelectionNode(DNode* node);
    void BindChoiceNode(DNode* node);

    /// A tab that is not enabled is drawn behind even while it is selected.
    void SetTabEnabled(bool enabled) { mTabEnabled = enabled; }
    bool IsInFront() const { return mSelected && mTabEnabled; }
    bool IsOn() const { return mOn; }

    float PreferredWidth() const;
    DRect ArrowRect() const;
    /// Empty until the tab has been drawn.
    const DRect& LampRect() const { return mLampRect; }

    void TargetRemoved(DNode* node) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;

private:
    struct Pieces {
        DBitmap left, middle, rightOff, rightOn;
    };

    void Observe(DNodeRef& bound, DNode* node);
    void LoadPiece(const std::string& description, int frame, DBitmap& into);
    float WidthOf(const DBitmap& piece) const;
    void DrawPieces(const Pieces& pieces);
    void DrawName(const Pieces& pieces);
    void DrawArrow(const Pieces& pieces);

    void ClickPlainTab(DPoint point);
    void ClickMenuTab(DPoint point);
    const char* OtherLampValue() const;
    void ReportToggle(const DNode& onOff);
    void SendValue(DNode& node, const std::string& value);
    void OpenMenu();

    const bool mIsMenu;
    const std::string mValue;
    const std::string mOnOffPath;
    DNodeRef mChoiceNode;
    DNodeRef mOnOffNode;
    DNodeRef mSelectionNode;
    DPopupMenu mMenu;
    bool mSelected = false;
    bool mOn = false;
    bool mTabEnabled = true;
    Pieces mFront;
    Pieces mBack;
    DRect mLampRect;
    DSentMessages mSent;
};

} // namespace marrowfen
