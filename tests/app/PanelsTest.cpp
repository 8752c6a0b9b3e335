// The panels over the application's own nodes.

#include "controls/DLabel.h"
#include "controls/selectors/DSelectorView.h"
#include "foundation/parameters/DControlStringNode.h"
#include "screens/ScreensMessages.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffView.h"
#include "support/app/StudioFixture.h"
#include "support/screens/PanelInspector.h"
#include "windowing/DWindow.h"

namespace marrowfen::test {
namespace {

// Opens the application's panels by real clicks and has a PanelInspector look over what is shown.
// Open clicks a control and waits for its view, then InspectEachChoice steps through the choices
// of a selector in that view. The inspector gathers what it has seen over the whole test, so the
// final check for missed panels belongs after the last of them.
class Panels : public StudioFixture {
protected:
    Panels()
    {
        Launch();
        mInspector.emplace(MainView());
    }

    DView& MainView() { return *App().FindNode<DView>(kPathMainView); }

    /// Clicks a control, and inspects the window once the view that it opens is there. Both paths start at `panel`.
    void Open(const DView& panel, const std::string& control, const std::string& opened)
    {
        const DView* view = panel.FindNode<DView>(control);
        ASSERT_TRUE(view) << control;
        // The click goes to the middle of the control, converted from window to screen
        // coordinates, so the control has to be visible at that moment.
        TestDisplay::Get().Click(OnScreen(*view->Window(), view->WindowFrame().Center()));
        ASSERT_TRUE(PumpUntil([&] { return IsShown(panel.FindNode<DView>(opened)); })) << opened;
        Settle();
        mInspector->Inspect();
    }

    // The view may not have been made yet while Open() is waiting, so a null pointer counts as not
    // shown.
    static bool IsShown(const DView* view) { return view && view->IsVisible(); }

    void InspectEachChoice(const DView& panel, const std::string& path)
    {
        auto* selector = panel.FindNode<DSelectorView>(path);
        ASSERT_TRUE(selector) << path;
        // An empty selector would let the loop below pass without inspecting anything.
        ASSERT_FALSE(selector->SelectableViews().empty()) << path;
        for (const DView* choice : selector->SelectableViews()) {
            // The choice is made through the selector's node and not by a click. The view follows
            // later, hence the wait before it is inspected.
            selector->SelectionNode().SetValue(choice->Name());
            ASSERT_TRUE(PumpUntil([&] { return choice->IsVisible(); })) << choice->Path();
            Settle();
            mInspector->Inspect();
        }
    }

    // Filled in the constructor's body, since the main view that it needs exists only after
    // Launch().
    std::optional<PanelInspector> mInspector;
};

TEST_F(Panels, EveryControlFindsItsNode)
{
    // Leaves a layer in the riff, whose panel has the Effects control that is clicked first.
    RecordTake();
    const DView& recorder = *MainView().FindNode<DView>("riffrecorder");
    const DRiffView& layers = *recorder.FindNode<DRiffScreen>("LayerView")->CurrentLayersView();
    Open(layers, "rifflayerpanel.Effects", kEffectsTab);
    InspectEachChoice(layers, kEffectsTab);

    Open(recorder, "BackupsSelect", "LayerView.BackupsView");
    InspectEachChoice(recorder, "LayerView.BackupsView");
    Open(recorder, "RiffEffectsSelect", "LayerView.EffectView");
    InspectEachChoice(recorder, "LayerView.EffectView");
    Open(recorder, "HelpSelect", "LayerView.help");
    // Opening the input's effects switches the monitoring on, which raises this dialog.
    ExpectDialog("disable Hardware Monitoring");
    Open(MainView(), "inputpanel.Effects", "inputopenpanel");
    InspectEachChoice(MainView(), "inputopenpanel.EffectView");

    mInspector->ExpectAllPanelsSeen();
}

// The box is narrow, and a sound server names a card's two channels alike but for their ends.
TEST_F(Panels, TheInputBoxShowsWhereTheChannelsOfAPairDiffer)
{
    auto& channel = *App().FindNode<DControlStringNode>("inchannel");
    channel.SetChoices({"capture_FL & capture_FR", "capture_RL & capture_RR"});
    channel.SetValue("capture_RL & capture_RR");
    Settle();
    // Both names begin with "capture_R", but the second loses just "capture_": it is cut after the
    // underscore, not at the first letter that differs, so "RR" stays readable.
    EXPECT_EQ(MainView().FindNode<DLabel>("inputpanel.InputLabel")->ShownText(), "capture_RL & RR");
}

} // namespace
} // namespace marrowfen::test
