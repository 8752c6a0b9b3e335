/*
 * Walks the tree of visible views and checks that each selector tab resolves its path, and that
 * the controls of each panel match its archive and find their nodes. The names of the panels met
 * are gathered over all inspections, so a test can open one screen after another and ask at the
 * end whether it has covered them all. Failures are recorded without ending the walk, so one run
 * reports every mismatch it meets.
 */
#include "support/screens/PanelInspector.h"

#include "controls/DPanelControl.h"
#include "controls/selectors/DSelectorButton.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffView.h"

#include <gmock/gmock.h>

namespace marrowfen::test {

void PanelInspector::Inspect(const DView& view)
{
    // A hidden view takes its whole subtree out of the inspection, even children that are marked
    // visible themselves.
    if (!view.IsVisible())
        return;
    // A tab's path is resolved by the selector panel that holds it. The cast is to a reference, so
    // a tab with any other kind of parent throws instead of passing unnoticed.
    if (const auto* tab = dynamic_cast<const DSelectorButton*>(&view))
        EXPECT_TRUE(dynamic_cast<DSelectorPanelView&>(*tab->Parent()).ResolvePath(tab->OnOffPath())) << tab->Path();
    else if (const auto* panel = dynamic_cast<const DPanelView*>(&view))
        InspectControls(*panel);
    // The children are visited whatever the view was, since panels can hold further panels.
    for (const auto& child : view.ChildViews())
        Inspect(*child);
}

void PanelInspector::InspectControls(const DPanelView& panel)
{
    // The name is noted before the checks, so a panel counts as seen even when its controls fail.
    mSeen.insert(panel.Name());
    // Panels without controls are left out of the comparison with their resource.
    if (!panel.Controls().empty()) {
        EXPECT_EQ(panel.Controls().size(), size_t(panel.Resource()->ControlCount())) << panel.Path();
    }
    for (const DPanelControl* control : panel.Controls()) {
        EXPECT_NE(control->DescriptionIndex(), kNoControl) << control->Path() << " is not in the archive";
        // The exceptions are asked for only when there is no target, so an excepted control that
        // does have a node passes as well.
        EXPECT_TRUE(control->Target() || NeedsNoNode(*control))
            << control->Path() << " finds no node at " << control->TargetPath();
    }
}

/// The riff screen shows no node, and its scroll knob has one only while there are layers to scroll.
bool PanelInspector::NeedsNoNode(const DPanelControl& control) const
{
    const auto* screen = mMainView.FindNode<DRiffScreen>("riffrecorder.LayerView");
    // The scroll knob is excused while the screen shows something other than its current layers
    // view.
    return &control == screen ||
           (control.Name() == "LayerScroll" && screen->ShownView() != screen->CurrentLayersView());
}

void PanelInspector::ExpectAllPanelsSeen() const
{
    const std::set<std::string> all = {"songview",
                                       "rifflistview",
                                       "songlayers",
                                       "riffrecorder",
                                       "inputpanel",
                                       "inputopenpanel",
                                       "rifflayerpanel",
                                       "help",
                                       "drummerpanel",
                                       "metronomepanel",
                                       "rewirepanel",
                                       "fourrexpanel",
                                       "backupselector",
                                       "backuppreset",
                                       "effectselector",
                                       "effectpreset",
                                       "wah",
                                       "od",
                                       "mod",
                                       "dly",
                                       "rev",
                                       "cmp",
                                       "eq"};
    // Panels beyond this list do no harm, but a listed one that was never visible fails the test.
    EXPECT_THAT(mSeen, testing::IsSupersetOf(all));
}

} // namespace marrowfen::test
