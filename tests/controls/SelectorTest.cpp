/*
 * Drives the effect tabs with mouse and keys in a running application, then checks in a plain
 * window which riff the selectors bind to. A tab stands for a page and for an on/off node under
 * the riff: clicking its body selects the page, clicking its lamp switches the node. The tabs come
 * from the real skin, so the tests ask them for their positions. Input takes effect only as the
 * main loop runs, hence the pumping before results are checked.
 */
#include "controls/DPanelZipResource.h"
#include "controls/selectors/DBackupSelectorView.h"
#include "controls/selectors/DSelectorButton.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "foundation/DAliasNode.h"
#include "foundation/DStringNode.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DPath.h"
#include "support/controls/StandInCollaboration.h"
#include "support/riffs/RiffRig.h"
#include "support/windowing/ApplicationFixture.h"
#include "support/windowing/ViewFixture.h"

namespace marrowfen::test {
namespace {

constexpr DRect kPage{0, 4, 40, 20};

DPanelResourcePtr SkinPanel(const std::string& name)
{
    return DPanelZipResource::Load(DPath::ResourcesFolder() + "1024/" + name + ".zip");
}

// Counts the calls instead of passing them on to the base class, so the tests can see when the
// selector itself is told about a change.
class ModifiedWatcher : public DSelectorView {
public:
    using DSelectorView::DSelectorView;
    void MarkModified(const std::string&) override { ++modifications; }
    int modifications = 0;
};

/// The skin's own tabs in the application's window, clicked with the mouse.
class Tabs : public ApplicationFixture {
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        mPlugin.SetChoices({"other.Tube", "Clean"});
        // The bar finds its selector through this path, which contains the name EffectView; the
        // selector below must be created under that very name.
        auto bar = std::make_unique<DSelectorPanelView>("bar", SkinPanel("selector_bar"), SkinPanel("selector_button"),
                                                        "<this>~EffectView.SelectedView");
        bar->AddButton("FILTER", "wah", "wah");
        bar->AddButton("DELAY", "delay", "delay");
        bar->AddMenuButton("AMP", "amp", "amp");
        bar->SetChoicePath("plugin");

        mSelector = mWindow->AddView(std::make_unique<ModifiedWatcher>("EffectView", DRect{0, 0, 80, 30}));
        mWahPage = mSelector->AddSelectableView(std::make_unique<DView>("wah", kPage));
        mDelayPage = mSelector->AddSelectableView(std::make_unique<DView>("delay", kPage));
        mBar = mSelector->SetSelectorBar(std::move(bar));
        // Selecting comes before retargeting, so there is a shown page for the riff to be bound
        // to.
        mSelector->Select(0);
        mSelector->Retarget(&mRiff);
        // Clicks are aimed at lamps, and a lamp has no place until the bar has been laid out. An
        // ASSERT that fails in SetUp also keeps the test body from running.
        ASSERT_TRUE(PumpUntil([&] { return !Tab("DELAY").LampRect().IsEmpty(); }));
    }

    DSelectorButton& Tab(const std::string& name) const { return *mBar->FindNode<DSelectorButton>(name); }
    // The point is relative to the tab's own corner, so it stays right wherever the bar places the
    // tab.
    void Click(const std::string& tab, DPoint point) { mUser.Click(At(Tab(tab).AbsoluteOrigin() + point)); }
    void ClickLamp(const std::string& tab) { Click(tab, Tab(tab).LampRect().Center()); }

    // These nodes are created in the order of their declaration and before SetUp runs; mRiff has
    // to stay first because the others are its children.
    DNode& mRiff = *mApp.MakeChild<DNode>("lb")->MakeChild<DNode>("riff1");
    DStringNode& mWah = *mRiff.MakeChild<DStringNode>("wah", "on");
    DStringNode& mDelay = *mRiff.MakeChild<DStringNode>("delay", "off");
    DStringNode& mAmp = *mRiff.MakeChild<DStringNode>("amp", "off");
    DControlStringNode& mPlugin = *mRiff.MakeChild<DControlStringNode>("plugin", "");
    // The window owns these views, directly or through the selector; the pointers only look at
    // them.
    ModifiedWatcher* mSelector = nullptr;
    DSelectorPanelView* mBar = nullptr;
    DView* mWahPage = nullptr;
    DView* mDelayPage = nullptr;
};

TEST_F(Tabs, AClickShowsAndBindsTheTabsPageAndWakesTheBar)
{
    EXPECT_TRUE(Tab("FILTER").IsInFront());
    EXPECT_EQ(mWahPage->Target(), &mRiff);
    // Only the page that is shown is bound; a hidden one has no target until its tab is clicked.
    EXPECT_EQ(mDelayPage->Target(), nullptr);
    // The menu tab was added last but sits at the far left, with a gap of at least 0.6 before the
    // first ordinary tab.
    EXPECT_EQ(Tab("AMP").Frame().x, 1.0f);
    EXPECT_GE(Tab("FILTER").Frame().x, Tab("AMP").Frame().Right() + 0.6f);
    mBar->SetActive(false);
    EXPECT_FALSE(Tab("FILTER").IsInFront());

    Click("DELAY", {1.5f, 1});
    ASSERT_TRUE(PumpUntil([&] { return mDelayPage->IsVisible() && Tab("DELAY").IsInFront(); }));
    EXPECT_FALSE(mWahPage->IsVisible());
    EXPECT_FALSE(Tab("FILTER").IsInFront());
    EXPECT_EQ(mDelayPage->Target(), &mRiff);
    PumpTicks(3);
    mUser.KeepScreenshot("tabs", {200, 150, 420, 50});

    mSelector->Retarget(nullptr);
    EXPECT_EQ(mDelayPage->Target(), nullptr);
    // The FILTER tab is no longer selected, yet its lamp was still watching the node, so it has to
    // let go as well.
    EXPECT_FALSE(mWah.HasObservers());
}

TEST_F(Tabs, ALampTogglesWithoutSelectingAndTellsTheSongOrElseTheSession)
{
    ClickLamp("DELAY");
    ASSERT_TRUE(PumpUntil([&] { return Tab("DELAY").IsOn(); }));
    EXPECT_TRUE(mWahPage->IsVisible());
    // Without an active bridge the change is reported to the selector.
    EXPECT_EQ(mSelector->modifications, 1);

    auto* bridge = mApp.MakeChild<MessageRecorder>("bridge");
    SetActiveRiffBridge(bridge);
    // The bridge is global. The guard clears it even when the ASSERT below returns early, so the
    // next test does not inherit it.
    const ScopeGuard leave([] { SetActiveRiffBridge(nullptr); });
    ClickLamp("FILTER");
    ASSERT_TRUE(PumpUntil([&] { return mWah.Value() == "off" && bridge->Count(kMsgReportChange) == 1; }));
    // The report carries the new value under the path of the node that changed. The selector's
    // count stays at 1, since the bridge was told instead.
    EXPECT_EQ(bridge->Last(kMsgReportChange)->StringOr(mWah.Path()), "off");
    EXPECT_EQ(mSelector->modifications, 1);
}

TEST_F(Tabs, AMenuTabOffersItsMenuEverywhereUntilSomethingIsChosen)
{
    {
        // Has to exist before MouseDown, because the keys must be pressed while the menu is open.
        // Two Downs reach the second entry, Clean.
        const Meanwhile user([&] {
            EXPECT_TRUE(PumpUntilMenus(1));
            mUser.Key("Down Down Return");
        });
        Tab("AMP").MouseDown(Tab("AMP").LampRect().Center(), kPrimaryButton);
    }
    EXPECT_EQ(mPlugin.GetValue(), "Clean");
    // The press was on the lamp, but with nothing chosen yet it opened the menu and left the node
    // off.
    EXPECT_EQ(mAmp.Value(), "off");

    ClickLamp("AMP");
    EXPECT_TRUE(PumpUntil([&] { return mAmp.Value() == "on"; }));
    // Just left of the lamp. With a choice made, a click here sends the tab's name as a command,
    // and the lamp toggles like any other.
    Click("AMP", Tab("AMP").LampRect().Origin() + DPoint{-0.8f, 1});
    EXPECT_TRUE(PumpUntil([&] { return mApp.commands == std::vector<std::string>{"AMP"}; }));
}

using CurrentRiffSelectors = ViewFixture;

TEST_F(CurrentRiffSelectors, BackingIsBoundOnlyForRiffsThatThisUserMayChange)
{
    StandInCollaboration collaboration;
    RiffRig rig;
    const auto mine = rig.MakeRiff("riff1"), theirs = rig.MakeRiff("riff2"), song = rig.MakeRiff("TAPERIFF", true);
    mine->SetCreator("me");
    theirs->SetCreator("ann");
    auto& current = *mApp.MakeChild<DNode>("lb")->MakeChild<DNode>("rs")->MakeChild<DAliasNode>("currentriffalias");
    current.SetTarget(theirs.get());

    auto made = std::make_unique<DBackupSelectorView>("BackupsView", kPage);
    for (const char* name : {"drummerpanel", "metronomepanel"})
        made->AddSelectableView(std::make_unique<DView>(name, kPage));
    const DSelectorView* editor = made->SetEffectSelector(std::make_unique<DSelectorView>("editor", kPage));
    made->Select(0);
    DBackupSelectorView* backing = mWindow->AddView(std::move(made));
    const auto* effects = mWindow->AddView(std::make_unique<DCurrentRiffSelectorView>("EffectView", kPage));
    EXPECT_EQ(backing->ShownView()->Target(), theirs.get());
    // Without this check the comparison below would also pass if both sides were null.
    ASSERT_TRUE(editor->Target());
    EXPECT_EQ(editor->Target(), theirs->FindChild("drumbayfx"));
    backing->Select(1);
    // The effect editor follows the shown page: the first leads to drumbayfx, the second to
    // metronomefx.
    EXPECT_EQ(editor->Target(), theirs->FindChild("metronomefx"));

    // Before this, another user's riff was bound too; once connected, only the user's own is.
    collaboration->connected = true;
    // Mine comes before each riff that must be refused, so a refusal has to undo a binding and
    // cannot pass because nothing was bound.
    for (DRiffBay* riff : {mine.get(), song.get(), mine.get(), theirs.get()}) {
        current.SetTarget(riff);
        Settle();
        EXPECT_EQ(effects->Target(), riff);
        EXPECT_EQ(backing->Target(), riff == mine.get() ? riff : nullptr) << riff->Name();
        EXPECT_EQ(editor->Target() != nullptr, riff == mine.get()) << riff->Name();
    }
    current.SetTarget(nullptr);
    Settle();
    // An empty alias does not unbind the effects; they keep the last riff of the loop.
    EXPECT_EQ(effects->Target(), theirs.get());
}

} // namespace
} // namespace marrowfen::test
