/*
 * Walks the window through its tabs and selectors so that the inspector sees the panels the
 * factory builds, and checks when buttons send their commands and how the factory finds its
 * archives. CheckWindow settles, inspects and keeps a picture, and CheckEachChoice does so for
 * every view of a selector. The inspector gathers what it has seen, so a single test visits the
 * panels and asks only at its end whether all were seen.
 */
#include "controls/selectors/DSelectorView.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffView.h"
#include "support/TestEnvironment.h"
#include "support/screens/PanelInspector.h"
#include "support/screens/ScreensFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class PanelFactory : public ScreensFixture {
protected:
    void CheckWindow(const std::string& picture)
    {
        Settle();
        mInspector.Inspect();
        KeepScreenshot(picture);
    }

    void CheckEachChoice(const std::string& selectorPath, const std::string& picture)
    {
        auto& selector = View<DSelectorView>(selectorPath);
        for (const DView* panel : selector.SelectableViews()) {
            selector.SelectionNode().SetValue(panel->Name());
            CheckWindow(picture + "-" + panel->Name());
            EXPECT_TRUE(panel->IsVisible()) << panel->Path();
        }
    }

    // Built while the fixture is constructed, so the base must already have its window by then;
    // SetUp would be too late.
    PanelInspector mInspector{*mWindow->MainView()};
};

TEST_F(PanelFactory, EveryControlIsInItsArchiveAndFindsItsNode)
{
    AddRiff("TAPERIFF", true);
    DRiffBay& riff = AddRiff("riff1");
    CheckWindow("empty");
    RecordLayer();
    RecordLayer();
    CheckWindow("layers");

    const DView* layer = View<DRiffScreen>("riffrecorder.LayerView").CurrentLayersView()->PanelOf(riff.GetLayer(0));
    ASSERT_TRUE(layer);
    Click(layer->FindNode<DView>("Effects")->WindowFrame().Center());
    CheckWindow("layer-effects");

    Click("riffrecorder.BackupsSelect");
    CheckEachChoice("riffrecorder.LayerView.BackupsView", "backing");
    Click("riffrecorder.RiffEffectsSelect");
    CheckEachChoice("riffrecorder.LayerView.EffectView", "riff-effects");
    Click("riffrecorder.JamlaceSelect");
    // Only a picture is kept of this tab; it is not inspected.
    KeepScreenshot("jamlace");
    Click("riffrecorder.HelpSelect");
    CheckWindow("help");
    Click("riffrecorder.LayerSelect");
    Click("inputpanel.Effects");
    CheckWindow("input-open");

    mInspector.ExpectAllPanelsSeen();
}

TEST_F(PanelFactory, FileCommandsWaitForTheReleaseAndLoopSlotsDoNot)
{
    AddRiff("riff1");
    Mouse(kMsgMouseDown, View("rifflistview.delete").WindowFrame().Center());
    EXPECT_THAT(Commands(), IsEmpty());
    Mouse(kMsgMouseUp, View("rifflistview.delete").WindowFrame().Center());
    Click("songview.save_as");

    Click("riffrecorder.BackupsSelect");
    View<DSelectorView>("riffrecorder.LayerView.BackupsView").SelectionNode().SetValue("fourrexpanel");
    Settle();
    // Open4 sends openrex3, as the command counts the slots from 0. The button is never released
    // here, which shows that pressing alone is enough.
    Mouse(kMsgMouseDown, View("riffrecorder.LayerView.BackupsView.fourrexpanel.Open4").WindowFrame().Center());
    EXPECT_THAT(Commands(), ElementsAre("deleteriff", "savesongas", "openrex3"));
}

TEST_F(PanelFactory, PanelsOfOneArchiveShareItsResource)
{
    DPivanePanelFactory& factory = *DPivanePanelFactory::Instance();
    // The instance exists already, so the folder given here is ignored and the same factory comes
    // back.
    EXPECT_EQ(DPivanePanelFactory::CreateInstance("/elsewhere/"), &factory);
    EXPECT_EQ(factory.CreateWahPanel()->Resource(), factory.CreateWahPanel()->Resource());
    EXPECT_EQ(factory.CreateRiffLayerPanel()->Resource(), factory.CreateRiffLayerPanel()->Resource());
}

TEST(PanelFactoryWithoutSkin, NamesTheArchiveThatIsMissing)
{
    const std::string folder = MakeScratchFolder() + "/";
    ASSERT_TRUE(DPath::Copy(GetResourcesFolder() + "1024/riff_layer.zip", folder));
    // A factory of its own, since the shared instance keeps the folder that it was made with. With
    // riff_layer.zip alone in the folder, one call answers with null and the other throws, so
    // callers meet both kinds of failure.
    DPivanePanelFactory factory(folder);

    EXPECT_EQ(factory.CreateRiffRecorderPanel(), nullptr);
    EXPECT_THAT([&] { factory.CreateEffectPresetPanel(); },
                testing::ThrowsMessage<DException>(HasSubstr("effects_presets.zip")));
}

} // namespace
} // namespace marrowfen::test
