/*
 * Shows one child view at a time, following the name held in mSelection. A choice arrives through
 * Select or through a notice from that node, and both paths end in ShowView, which swaps the views
 * and binds the new one to the current target. Among the selectable views Retarget binds just the
 * chosen one; another gets its target when it is shown.
 */
#include "controls/selectors/DSelectorView.h"

namespace marrowfen {

DSelectorView::DSelectorView(const std::string& name, const DRect& frame, std::string subPath)
    : DView(name, frame), mSubPath(std::move(subPath))
{
    mSelection.AddObserver(this);
    AddChild(mSelection);
}

void DSelectorView::MakeSelectable(DView& view)
{
    std::vector<std::string> names;
    mSelection.GetChoices(names);
    names.push_back(view.Name());
    mSelection.SetChoices(names);
    mSelectableViews.push_back(&view);
    // The first view counts as shown at once, so a following Select(0) returns early in ShowView
    // and Retarget gives it its target.
    if (mShownView)
        view.Hide();
    else
        mShownView = &view;
}

DView* DSelectorView::SelectableView(const std::string& name) const
{
    for (DView* view : mSelectableViews)
        if (view->Name() == name)
            return view;
    return nullptr;
}

void DSelectorView::Select(int index)
{
    mSelection.SetIndex(index);
    // A selector that is still being built has no looper to bring it the notice.
    ShowView(mSelection.GetValue());
}

void DSelectorView::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto name = notice->FindString(mSelection.Path()))
        ShowView(*name);
}

void DSelectorView::ShowView(const std::string& name)
{
    DView* view = SelectableView(name);
    if (!view || view == ShownView())
        return;
    if (DView* shown = ShownView())
        shown->Hide();
    mShownView = view;
    view->SetTarget(Target());
    view->Show();
    SelectionChanged(name);
    Invalidate();
}

void DSelectorView::Retarget(DNode* node)
{
    // If nothing lies at the sub-path, the given node itself is bound.
    if (DNode* below = node ? node->FindNode(mSubPath) : nullptr)
        node = below;
    SetTarget(node);
    for (DView* view : {ContentView(), SelectorBar(), SelectableView(mSelection.GetValue())})
        if (view)
            view->SetTarget(node);
}

void DSelectorView::AttachedToWindow()
{
    SetTransparent(true);
}

} // namespace marrowfen
