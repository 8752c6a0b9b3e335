/*
 * Exercises the riff screen, which shows one child at a time according to the chosen tab and the
 * current riff. The tests click tabs and add, remove or select riffs, then compare the visible
 * children, the scroll position, the colour on the display or the nodes that the controls turn.
 * Removals and selections are posted to the switcher, so each is followed by Settle before
 * anything is checked.
 */
#include "controls/DPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "effects/DEchoBay.h"
#include "foundation/DAliasNode.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "screens/ScreensMessages.h"
#include "screens/riff/DDrumScreen.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffView.h"
#include "support/controls/PanelZip.h"
#include "support/riffs/RecorderRig.h"
#include "support/screens/ScreensFixture.h"
#include "windowing/WebPages.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

class RiffScreen : public ScreensFixture {
protected:
    /// The names of the visible children.
    static std::vector<std::string> Visible(const DView& view)
    {
        std::vector<std::string> names;
        for (const auto& child : view.ChildViews())
            if (child->IsVisible())
                names.push_back(child->Name());
        return names;
    }

    /// Of a point in the gap below the backing's tab bar.
    int Brightness()
    {
        // The result has meaning only against another reading of the same point, so callers
        // compare it with one taken over a backing without a veil. One colour channel is enough
        // for that.
        KeepScreenshot(testing::UnitTest::GetInstance()->current_test_info()->name());
        return mUser.ColorAt(OnScreen(*mWindow, mScreen.WindowFrame().Origin() + DPoint{70, 1})).green;
    }

    // Both references are found while the fixture is constructed, so the base must have built the
    // window by then.
    DRiffScreen& mScreen = View<DRiffScreen>("riffrecorder.LayerView");
    DPanelView& mHelp = View<DPanelView>("riffrecorder.LayerView.help");
};

TEST_F(RiffScreen, ShowsOneViewAtATimeAsTabsAndRiffsChange)
{
    DRiffBay& first = AddRiff("riff1");
    EXPECT_THAT(Visible(mScreen), ElementsAre("riff1View"));

    Click("riffrecorder.JamlaceSelect");
    EXPECT_THAT(Visible(mScreen), ElementsAre(kJamlaceTab));
    Click("riffrecorder.BackupsSelect");
    // A new riff becomes current without leaving the backing tab; its own view appears only once
    // the layers tab is chosen.
    DRiffBay& second = AddRiff("riff2");
    EXPECT_THAT(Visible(mScreen), ElementsAre(kBackupsTab));
    Click("riffrecorder.LayerSelect");
    EXPECT_THAT(Visible(mScreen), ElementsAre("riff2View"));

    mSwitcher.PostRemoveRiff(&second, kLocalOrigin);
    Settle();
    EXPECT_THAT(Visible(mScreen), ElementsAre("riff1View"));
    EXPECT_EQ(mScreen.FindChild("riff2View"), nullptr);

    // The layers tab is chosen while there is no riff to show.
    Click("riffrecorder.HelpSelect");
    mSwitcher.PostRemoveRiff(&first, kLocalOrigin);
    Settle();
    // The choice has to be kept, so that riff3 appears as soon as it is added, without a further
    // click.
    mScreen.FindNode<DControlStringNode>("SelectedView")->SetValue(kLayersTab);
    AddRiff("riff3");
    EXPECT_THAT(Visible(mScreen), ElementsAre("riff3View"));
}

TEST_F(RiffScreen, OnlyALongStackOfLayersScrolls)
{
    DRiffBay& riff = AddRiff("riff1");
    const auto& alias = View("riffrecorder.LayerView").FindNode<DAliasNode>("scrollalias");
    Wheel("riffrecorder.LayerView", -60);
    EXPECT_EQ(mScreen.Bounds().y, 0);

    RecordLayer();
    for (int copy = 0; copy < 11; ++copy) {
        riff.StampLayerCreator(0, kLocalOrigin, "");
        Settle();
    }
    KeepScreenshot("twelve-layers");
    // Starts from the top, so that one turn of the wheel ends at 2 wherever the stamping left the
    // view.
    mScreen.SetScrollPosition(0, 0);
    Wheel("riffrecorder.LayerView", -60);
    EXPECT_NEAR(mScreen.Bounds().y, 2, 0.001);
    EXPECT_LT(mScreen.VerticalScroller()->GetSize(), 1);

    // Position 1 is the far end: the offset is then the full height less the part that fits in the
    // frame.
    alias->GetTarget<DControlScrollNode>()->SetPosition(1);
    Settle();
    EXPECT_NEAR(mScreen.Bounds().y, mScreen.Bounds().height - mScreen.Frame().height, 0.001);

    Click("riffrecorder.RiffEffectsSelect");
    Wheel("riffrecorder.LayerView", -60);
    EXPECT_EQ(mScreen.Bounds().y, 0);
    // The alias loses its target when the layers are left, so it has to be asked for its target
    // each time and the answer may be null.
    EXPECT_EQ(alias->GetTarget(), nullptr);
}

TEST_F(RiffScreen, PassesTheRecordersCommandsToTheLayers)
{
    DRiffBay& riff = AddRiff("riff1");
    RecordLayer();
    auto& solo = *riff.GetLayer(0)->FindNode<DControlStringNode>("solo");
    solo.SetValue(kSwitchOn);
    Click("riffrecorder.UnSoloAll");
    EXPECT_TRUE(solo.Equals(kSwitchOff));
}

TEST_F(RiffScreen, ALayersEditorIsBuiltOnFirstUseAtTheEffectChosenBefore)
{
    DRiffBay& riff = AddRiff("riff1");
    RecordLayer();
    auto& editor = View<DSelectorView>("riffrecorder.LayerView.riff1View.EffectView");
    editor.SelectionNode().SetValue("dly");
    Settle();
    // Choosing an effect builds nothing. The name is only remembered, and the editor starts there
    // when the layer's Effects button opens it.
    EXPECT_TRUE(editor.ChildViews().empty());

    Click("riffrecorder.LayerView.riff1View.rifflayerpanel.Effects");
    Click("riffrecorder.HelpSelect");
    Click("riffrecorder.LayerSelect");
    EXPECT_THAT(Visible(editor), ElementsAre("dly", "effectpreset"));
    EXPECT_EQ(editor.FindNode<DView>("dly.Feedback")->Target(), riff.GetLayer(0)->FindNode("Echo.feedback"));

    // An effect's times can be turned once it runs.
    riff.GetLayer(0)->FindNode<DEchoBay>("Echo")->SetBypass(false);
    Settle();
    EXPECT_FALSE(editor.FindNode<DPanelControl>("dly.DelayTime1")->IsDisabled());
    KeepScreenshot("layer-delay");
}

TEST_F(RiffScreen, VeilsTheBackingOfTheSongLayersAndOfAnotherMusiciansRiff)
{
    DRiffBay& songLayers = AddRiff(kSongLayersRiffName, true);
    DRiffBay& theirs = AddRiff("riff1");
    theirs.SetCreator("Odile");
    DRiffBay& mine = AddRiff("riff2");
    mine.SetCreator(DCollaboration::LocalAccountName());
    Click("riffrecorder.BackupsSelect");
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    // Taken with riff2 current and no connection, a case without a veil; every later reading is
    // compared with it.
    const int unveiled = Brightness();

    const auto isVeiled = [&](DRiffBay& riff) {
        mSwitcher.PostSelectRiff(&riff);
        Settle();
        return Brightness() < unveiled;
    };
    EXPECT_FALSE(isVeiled(theirs));
    EXPECT_TRUE(isVeiled(songLayers));
    KeepScreenshot("song-layers-backing");
    // The connection lasts to the end of the test. Without it another musician's riff is left
    // clear; with it that riff is veiled, while the player's own stays clear.
    const ScopedConnection connection;
    EXPECT_FALSE(isVeiled(mine));
    EXPECT_TRUE(isVeiled(theirs));
}

TEST_F(RiffScreen, TurnsThePagesOfTheHelp)
{
    AddRiff("riff1");
    Click("songview.logo");
    EXPECT_EQ(mHelp.BackdropIndex(), 10);
    EXPECT_THAT(Visible(mHelp), ElementsAre("more", "index", "version"));
    KeepScreenshot("help-about");

    Click("riffrecorder.LayerView.help.index");
    EXPECT_EQ(Visible(mHelp).size(), mHelp.ChildViews().size() - 1);
    Click("riffrecorder.LayerView.help.SongLayers");
    // Going to the layers and back must return to the page that was open.
    Click("riffrecorder.LayerSelect");
    Click("riffrecorder.HelpSelect");
    EXPECT_EQ(mHelp.BackdropIndex(), 8);
    EXPECT_THAT(Visible(mHelp), ElementsAre("more", "index"));
    KeepScreenshot("help-topic");

    Click("riffrecorder.LayerView.help.index");
    Click("riffrecorder.LayerView.help.QuickStart");
    EXPECT_EQ(mHelp.BackdropIndex(), 1);
    EXPECT_THAT(Commands(), ElementsAre(kCmdWalkThrough));
    EXPECT_TRUE(IsOpenableURL(HelpFileURL("topic8")));
}

TEST_F(RiffScreen, TheDrumScreenShowsOnlyAPictureThatItCanRead)
{
    auto& screen = View<DDrumScreen>("riffrecorder.LayerView.BackupsView.drummerpanel.Screen");
    auto* path = mRig.App().MakeChild<DStringNode>("picture", "");
    screen.SetTarget(path);
    const std::string session = WriteZip({{"drumscreen.png", MakeImage(8, 8, {})}, {"damaged.png", "no picture"}});

    // Paths take the form archive?entry. These are, in order, no path, an entry that is no image,
    // an entry that is absent, an archive with no entry named and a web address.
    for (const std::string& unusable : {std::string(), session + "?damaged.png", session + "?missing.png", session,
                                        std::string("http://127.0.0.1:1/drumscreen.png")}) {
        // A good picture is set again before each bad path, so that HasPicture has to turn from
        // true to false each time instead of keeping an earlier false.
        path->SetValue(session + "?drumscreen.png");
        Settle();
        EXPECT_TRUE(screen.HasPicture());
        path->SetValue(unusable);
        Settle();
        EXPECT_FALSE(screen.HasPicture()) << unusable;
    }
}

} // namespace
} // namespace marrowfen::test
