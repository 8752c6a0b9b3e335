#pragma once

#include "foundation/parameters/DControlStringNode.h"
#include "windowing/views/DView.h"

namespace marrowfen {

/// Shows one of several child views: the one whose name is the value of its node "SelectedView". That view, the tab bar
/// and the content view are bound to the selector's own target.
///
/// A builder adds the views, calls Select(0), and then Retarget.
class DSelectorView : public DView {
public:
    /// The sub-path leads from a node given to Retarget to the node that is bound.
    DSelectorView(const std::string& name, const DRect& frame, std::string subPath = {});

    /// The first one is shown, and the others are hidden.
    template <class View>
    View* AddSelectableView(std::unique_ptr<View> view)
    {
        View* added = AddView(std::move(view));
        MakeSelectable(*added);
        return added;
    }

    /// A further child that is always shown, such as a preset panel.
    template <class View>
    View* SetContentView(std::unique_ptr<View> view)
    {
        mContentView = view.get();
        return AddView(std::move(view));
    }

    /// The first form also adds the bar as a child view; the second borrows a bar that lies elsewhere.
    template <class View>
    View* SetSelectorBar(std::unique_ptr<View> bar)
    {
        mSelectorBar = bar.get();
        return AddView(std::move(bar));
    }
    void SetSelectorBar(DView* bar) { mSelectorBar = bar; }
    /// Leaves the bar in the view tree.
    void ClearSelectorBar() { mSelectorBar = {}; }

    /// In the order of adding. An index outside the views is ignored.
    void Select(int index);

    /// Null unbinds everything.
    virtual void Retarget(DNode* node);
    virtual void SelectionChanged(const std::string& /*viewName*/) {}

    DControlStringNode& SelectionNode() { return mSelection; }
    DView* ShownView() const { return mShownView.Get<DView>(); }
    DView* SelectorBar() const { return mSelectorBar.Get<DView>(); }
    DView* ContentView() const { return mContentView.Get<DView>(); }
    const std::vector<DView*>& SelectableViews() const { return mSelectableViews; }

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;

private:
    void MakeSelectable(DView& view);
    DView* SelectableView(const std::string& name) const;
    void ShowView(const std::string& name);

    const std::string mSubPath;
    DControlStringNode mSelection{"SelectedView", ""};
    DNodeRef mShownView;
    std::vector<DView*> mSelectableViews;
    DNodeRef mSelectorBar;
    DNodeRef mContentView;
};

} // namespace marrowfen
