/*
 * Keeps a row of tabs, binds them to nodes when the bar's target changes, and lays them out when
 * it is next drawn. Tabs are child views, listed again by kind because plain and menu tabs are
 * bound and enabled differently. A click on a plain tab comes back through TabSelected, which
 * makes the bar active; the tab has already sent its selection by then.
 */
#include "controls/selectors/DSelectorPanelView.h"

#include "controls/selectors/DSelectorButton.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <cmath>

namespace marrowfen {

namespace {

constexpr DPoint kFirstTab{1.0f, 0.35f};
constexpr float kTabGap = 0.6f;
constexpr float kTabShareOfHeight = 0.65f;

} // namespace

DSelectorPanelView::DSelectorPanelView(const std::string& name, DPanelResourcePtr barResource,
                                       DPanelResourcePtr buttonResource, std::string selectionPath)
    : DPanelView(name, std::move(barResource)),
      mButtonResource(std::move(buttonResource)),
      mSelectionPath(std::move(selectionPath))
{
    AddChild(mActive);
}

void DSelectorPanelView::AddButton(const std::string& label, const std::string& value, const std::string& onOffPath)
{
    mPlainTabs.push_back(AddTab(label, value, onOffPath, false));
}

void DSelectorPanelView::AddMenuButton(const std::string& label, const std::string& value, const std::string& onOffPath)
{
    mMenuTabs.push_back(AddTab(label, value, onOffPath, true));
}

DSelectorButton* DSelectorPanelView::AddTab(const std::string& label, const std::string& value,
                                            const std::string& onOffPath, bool isMenu)
{
    mLayoutPending = true;
    return AddView(std::make_unique<DSelectorButton>(mButtonResource, label, value, onOffPath, isMenu));
}

void DSelectorPanelView::SetActive(bool active)
{
    // Setting the same state again neither writes the node nor repaints.
    if (active == IsActive())
        return;
    for (DSelectorButton* tab : mPlainTabs)
        tab->SetTabEnabled(active);
    mActive.SetValue(active ? 1 : 0);
    Invalidate();
}

void DSelectorPanelView::TabSelected(DSelectorButton*)
{
    SetActive(true);
}

DNode* DSelectorPanelView::ResolvePath(const std::string& path)
{
    // Null is a meaningful result here: handed to a tab it unbinds the node, so a tab without an
    // on/off path, or a bar that lost its target, lets go.
    if (!Target() || path.empty())
        return nullptr;
    std::string rest;
    const DNode* base = ResolveTargetPath(path, rest);
    // If the path's start names a base node, only the rest is looked up from there; otherwise the
    // whole path is looked up from the target.
    return base ? base->FindNode(rest) : Target()->FindNode(path);
}

void DSelectorPanelView::TargetChanged()
{
    for (DSelectorButton* tab : mPlainTabs)
        BindTab(*tab);
    for (DSelectorButton* tab : mMenuTabs) {
        BindTab(*tab);
        tab->BindChoiceNode(ResolvePath(mChoicePath));
    }
}

void DSelectorPanelView::BindTab(DSelectorButton& tab)
{
    tab.BindOnOffNode(ResolvePath(tab.OnOffPath()));
    tab.BindSelectionNode(ResolvePath(mSelectionPath));
}

void DSelectorPanelView::Draw(const DRect& update)
{
    if (mDrawsBackdrop)
        DPanelView::Draw(update);
    // Placing waits until drawing because it measures names and pieces with the graphics context.
    // The flag then spares later draws the work until a tab is added.
    if (mLayoutPending)
        PlaceTabs();
    mLayoutPending = false;
}

// A tab is pieced together from images, which would blur or lose a row anywhere but on whole pixels.
void DSelectorPanelView::PlaceTabs()
{
    const DPoint scale = GraphicsContext()->GetScale();
    // At 10 pixels a unit, the top of 0.35 becomes 3 pixels, or 0.3. A bar 3 high gives a tab of
    // 19.5 pixels, rounded up to 20, or 2.0.
    const float top = std::floor(kFirstTab.y * scale.y) / scale.y;
    const float height = std::ceil(kTabShareOfHeight * Frame().height * scale.y) / scale.y;
    float x = kFirstTab.x;
    for (const auto* tabs : {&mMenuTabs, &mPlainTabs}) {
        for (DSelectorButton* tab : *tabs) {
            tab->SetSize(tab->PreferredWidth(), height);
            tab->SetPosition({x, top});
            // Rounding up keeps at least the full gap: at 10 pixels a unit, a tab 5.23 wide at 1.0
            // ends with its gap at 6.83, and the next starts at 6.9.
            x = std::ceil((x + tab->Frame().width + kTabGap) * scale.x) / scale.x;
        }
    }
}

} // namespace marrowfen
