#pragma once

#include "controls/DPanelView.h"
#include "foundation/DIntNode.h"

namespace marrowfen {

class DSelectorButton;

/// The row of tabs above a selector view. Its child node "active" is 1 while this bar is the one in use; the plain
/// tabs of an inactive bar are all drawn behind, and a click on one makes the bar active again.
class DSelectorPanelView : public DPanelView {
public:
    /// The selection path reads like "<this>~EffectView.SelectedView".
    DSelectorPanelView(const std::string& name, DPanelResourcePtr barResource, DPanelResourcePtr buttonResource,
                       std::string selectionPath);

    /// For a bar that lies outside its selector view. It takes effect when the target is next set.
    void SetSelectionPath(const std::string& path) { mSelectionPath = path; }
    /// Of the node whose choices the menu tabs offer.
    void SetChoicePath(const std::string& path) { mChoicePath = path; }
    void SetDrawsBackdrop(bool draws) { mDrawsBackdrop = draws; }

    /// A tab is bound when the bar's target is next set, and placed when the bar is next drawn. Menu tabs stand first.
    void AddButton(const std::string& label, const std::string& value, const std::string& onOffPath);
    void AddMenuButton(const std::string& label, const std::string& value, const std::string& onOffPath);

    void SetActive(bool active);
    bool IsActive() const { return mActive.Value() > 0; }
    DIntNode& ActiveNode() { return mActive; }
    void TabSelected(DSelectorButton* tab);

    /// Looks a path up as a panel does for its controls. Null while the bar has no target.
    DNode* ResolvePath(const std::string& path);

    void Draw(const DRect& update) override;
    void TargetChanged() override;

private:
    DSelectorButton* AddTab(const std::string& label, const std::string& value, const std::string& onOffPath,
                            bool isMenu);
    void BindTab(DSelectorButton& tab);
    void PlaceTabs();

    const DPanelResourcePtr mButtonResource;
    std::string mSelectionPath;
    std::string mChoicePath;
    std::vector<DSelectorButton*> mPlainTabs;
    std::vector<DSelectorButton*> mMenuTabs;
    bool mLayoutPending = true;
    bool mDrawsBackdrop = true;
    DIntNode mActive{"active", 1};
};

} // namespace marrowfen
