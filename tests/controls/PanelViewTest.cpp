/*
 * Shows panels built from small generated archives in a window and checks where controls lie,
 * which nodes they bind to and what colours reach the screen. Archive bounds are in pixels, while
 * frames and points in the window are in units of ten pixels. Changes to nodes reach the controls
 * only after Settle, and the sweep meter also waits for a tick.
 */
#include "controls/DControlCreator.h"
#include "controls/DSweepMeter.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/controls/PanelFixture.h"

namespace marrowfen::test {
namespace {

using PanelViewTest = PanelFixture;

TEST_F(PanelViewTest, TakesItsBackdropsSizeAndPlacesItsControls)
{
    DPanelView& panel = MakePanel({{"Gain", {100, 40, 30, 20}}});
    panel.AddKnob("Gain", "");
    // A control that the archive does not describe is still created, but with an empty frame.
    panel.AddKnob("Unknown", "");
    panel.SetBackdropIndex(2);
    ShowPanel();
    EXPECT_EQ(panel.Frame(), (DRect{0, 0, 40, 15}));
    EXPECT_EQ(ColorAt({1, 1}), BackdropColor(2));
    EXPECT_EQ(Control("Gain").Frame(), (DRect{10, 4, 3, 2}));
    EXPECT_EQ(Control("Unknown").Frame(), DRect{});
    EXPECT_EQ(panel.ControlBounds("Gain"), (DRect{100, 40, 30, 20}));
    EXPECT_EQ(panel.ControlBounds("Unknown"), DRect{});

    panel.SetBackdropIndex(1);
    mWindow->AddView(mWindow->RootView().RemoveView(&panel));
    // This point lies below the 15 units that the second backdrop was high, so finding the first
    // backdrop's colour here shows that the panel has also taken the new size.
    EXPECT_EQ(ColorAt({1, 20}), BackdropColor(1));
    EXPECT_EQ(ColorAt(Centre("Gain")), FrameColor(0));
}

TEST_F(PanelViewTest, BindsEachKindOfPathAndRebindsWithItsTarget)
{
    DNode* gain = &AddNode<DNode>("gain");
    DNode* other = mApp.MakeChild<DNode>("other");
    DNode* otherGain = other->MakeChild<DNode>("gain");
    // The archive describes no controls, and the knobs below share one name, so they are told
    // apart by their position in Controls(), which matches the row in the table.
    DPanelView& panel = MakePanel({});
    const struct {
        const char* path;
        DNode *withModel, *withOther, *withNone;
    } cases[] = {{"gain", gain, otherGain, nullptr},       {"", &mModel, other, nullptr},
                 {".app.model.gain", gain, gain, gain},    {"~app.other", other, other, other},
                 {"<this>", &panel, &panel, &panel},       {"<this>~app.model", &mModel, &mModel, &mModel},
                 {"<that>gain", nullptr, nullptr, nullptr}};
    for (const auto& row : cases)
        panel.AddKnob("Knob", row.path);
    ShowPanel();

    // The cast gives the null the same type as its neighbours; a bare nullptr would keep the
    // compiler from deducing the list's type.
    for (DNode* target : {&mModel, other, static_cast<DNode*>(nullptr)}) {
        panel.SetTarget(target);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& row = cases[i];
            DNode* expected = target == &mModel ? row.withModel : target ? row.withOther : row.withNone;
            EXPECT_EQ(panel.Controls()[i]->Target(), expected) << row.path;
        }
    }

    // SetTarget(nullptr) leaves rooted paths and <this> bound, but the destruction of the target
    // unbinds every control, including those whose own node still exists.
    panel.SetTarget(other);
    mApp.DestroyChild(other);
    Settle();
    EXPECT_EQ(panel.Target(), nullptr);
    for (const DPanelControl* control : panel.Controls())
        EXPECT_EQ(control->Target(), nullptr) << control->TargetPath();
}

TEST_F(PanelViewTest, AControlHasTheShapeOfItsMaskAndIsDarkenedThroughIt)
{
    auto& gain = AddNode<DControlFloatNode>("gain", 0.0f, 1.0f, 0.0f, "");
    MakePanel({{.name = "Gain", .bounds = {0, 0, 60, 40}, .maskRim = 10}}).AddKnob("Gain", "gain");
    gain.SetDisabled(true);
    ShowPanel();
    const DPanelControl& knob = Control("Gain");
    // A rim of 10 pixels on a control of 60 by 40 leaves 4 by 2 units starting at 1, 1. The hit
    // tests probe just inside and just outside the edges at x = 1 and y = 3.
    EXPECT_EQ(knob.MaskBounds(), (DRect{1, 1, 4, 2}));
    EXPECT_TRUE(knob.HitTest({1.05f, 2.95f}));
    EXPECT_FALSE(knob.HitTest({0.95f, 2}));
    EXPECT_FALSE(knob.HitTest({3, 3.05f}));

    EXPECT_NEAR(ColorAt({3, 2}).green, FrameColor(0).green / 2, 2);
    // The rim lies outside the mask and keeps its full colour while the inside is halved.
    EXPECT_EQ(ColorAt({0.5f, 2}), FrameColor(0));
    gain.SetDisabled(false);
    Settle();
    EXPECT_EQ(ColorAt({3, 2}), FrameColor(0));
}

TEST_F(PanelViewTest, TheSweepMeterDrawsItsBarOnTheNextTick)
{
    auto& sweep = AddNode<DNode>("sweep");
    MakePanel({{"Sweep", {0, 0, 200, 40}}}).AddCustomControl("Sweep", "sweep", DPanelControlCreator<DSweepMeter>());
    ShowPanel();
    const auto& meter = Control<DSweepMeter>("Sweep");
    ColorAt({});
    Tick();
    EXPECT_FALSE(meter.IsDirty());

    sweep.NotifyObservers(MakeMessage(
        kMsgValueChanged,
        {{".app.model.sweep.range", 0.5}, {".app.model.sweep.leftValue", 0.8}, {".app.model.sweep.rightValue", 0.4}}));
    // Carries depth alone; the range and side values of the message before it must stay in force.
    sweep.NotifyObservers(MakeMessage(kMsgValueChanged, {{".app.model.sweep.depth", 1.0}}));
    Settle();
    EXPECT_FALSE(meter.IsDirty());
    Tick();
    EXPECT_TRUE(meter.IsDirty());

    // The numbers fit a bar around the middle, 10, of a meter 20 units wide: 3.68 to the left and
    // 1.84 to the right, in the same ratio as 0.8 to 0.4.
    EXPECT_NEAR(meter.Bar().x, 6.32f, 1e-4f);
    EXPECT_NEAR(meter.Bar().width, 5.52f, 1e-4f);
    EXPECT_EQ(meter.BarColor(), (DColor{46, 179, 127, 225}));
    EXPECT_NE(ColorAt({7, 2}), FrameColor(0));
    // One point left of the bar, one right of its end at 11.84, and one above it.
    for (const DPoint beside : {DPoint{6, 2}, {12.2f, 2}, {7, 0.5f}})
        EXPECT_EQ(ColorAt(beside), FrameColor(0));
}

} // namespace
} // namespace marrowfen::test
