#include "controls/DPanelControl.h"
#include "controls/selectors/DSelectorButton.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffView.h"
#include "support/TestEnvironment.h"
#include "support/screens/ScreensFixture.h"

#include <gmock/gmock.h>

#include <set>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class PanelFactory : public ScreensFixture {
protected:
    /// Checks every panel that is on screen below the view, and notes its name.
    void CheckPanels(const DView& view)
    {
        if (!view.IsVisible())
            return;
        if (const auto* tab = dynamic_cast<const DSelectorButton*>(&view))
            EXPECT_TRUE(dynamic_cast<DSelectorPanelView&>(*tab->Parent()).ResolvePath(tab->OnOffPath())) << tab->Path();
        else if (const auto* panel = dynamic_cast<const DPanelView*>(&view))
            CheckControls(*panel);
        for (const auto& child : view.ChildViews())
            CheckPanels(*child);
    }

    /// The riff screen shows no node, and its scroll knob has one only while there are layers to scroll.
    bool NeedsNoNode(const DPanelControl& control) const
    {
        const auto& screen = View<DRiffScreen>("riffrecorder.LayerView");
        return &control == &screen ||
               (control.Name() == "LayerScroll" && screen.ShownView() != screen.CurrentLayersView());
    }

    void CheckControls(const DPanelView& panel)
    {
        mChecked.insert(panel.Name());
        if (!panel.Controls().empty()) {
            EXPECT_EQ(panel.Controls().size(), size_t(panel.Resource()->ControlCount())) << panel.Path();
        }
        for (const DPanelControl* control : panel.Controls()) {
            EXPECT_NE(control->DescriptionIndex(), kNoControl) << control->Path() << " is not in the archive";
            EXPECT_TRUE(control->Target() || NeedsNoNode(*control))
                << control->Path() << " finds no node at " << control->TargetPath();
        }
    }

    void CheckWindow(const std::string& picture)
    {
        Settle();
        CheckPanels(*mWindow->MainView());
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

    std::set<std::string> mChecked;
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
    KeepScreenshot("jamlace");
    Click("riffrecorder.HelpSelect");
    CheckWindow("help");
    Click("riffrecorder.LayerSelect");
    Click("inputpanel.Effects");
    CheckWindow("input-open");

    EXPECT_THAT(mChecked, testing::IsSupersetOf({"songview",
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
                                                 "eq"}));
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
    Mouse(kMsgMouseDown, View("riffrecorder.LayerView.BackupsView.fourrexpanel.Open4").WindowFrame().Center());
    EXPECT_THAT(Commands(), ElementsAre("deleteriff", "savesongas", "openrex3"));
}

TEST_F(PanelFactory, PanelsOfOneArchiveShareItsResource)
{
    DPivanePanelFactory& factory = *DPivanePanelFactory::Instance();
    EXPECT_EQ(DPivanePanelFactory::CreateInstance("/elsewhere/"), &factory);
    EXPECT_EQ(factory.CreateWahPanel()->Resource(), factory.CreateWahPanel()->Resource());
    EXPECT_EQ(factory.CreateRiffLayerPanel()->Resource(), factory.CreateRiffLayerPanel()->Resource());
}

TEST(PanelFactoryWithoutSkin, NamesTheArchiveThatIsMissing)
{
    const std::string folder = MakeScratchFolder() + "/";
    ASSERT_TRUE(DPath::Copy(GetResourcesFolder() + "1024/riff_layer.zip", folder));
    DPivanePanelFactory factory(folder);

    EXPECT_EQ(factory.CreateRiffRecorderPanel(), nullptr);
    EXPECT_THAT([&] { factory.CreateEffectPresetPanel(); },
                testing::ThrowsMessage<DException>(HasSubstr("effects_presets.zip")));
}

} // namespace
} // namespace marrowfen::test
