/*
 * Checks the three knobs: one that sets a number, one that scrolls a view and one that steps
 * through choices. Each test presses at the knob's centre and moves up or down, then compares the
 * node's value, the codes it received and the frame drawn. Dragging up raises the value by 0.05
 * for each unit, and a switch knob takes a step at about seven units. Whatever ends a hold, the
 * node has to be let go.
 */
#include "controls/DScrollKnob.h"
#include "controls/DSwitchKnob.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr DRect kKnobPixels{100, 200, 40, 40};
// The knob's centre, in units of ten pixels: it spans 10 to 14 across and 20 to 24 down.
constexpr DPoint kOnKnob{12, 22};

DPoint Above(float distance)
{
    // The y axis points down, so going up subtracts, and a negative distance lies below the
    // centre.
    return {kOnKnob.x, kOnKnob.y - distance};
}

class KnobTest : public PanelFixture {
protected:
    KnobTest()
    {
        MakePanel({{.name = "Gain", .bounds = kKnobPixels, .visualFrames = 128, .maskRim = 5}}).AddKnob("Gain", "gain");
        ShowPanel();
    }

    Watched<DControlFloatNode>& mGain = AddNode<DControlFloatNode>("gain", 0.0f, 1.0f, 0.25f, "");
};

TEST_F(KnobTest, ShowsTheFrameOfItsNodesValue)
{
    EXPECT_EQ(ColorAt(kOnKnob), FrameColor(31));
    // The last of 128 frames is 127, and the product is cut down: 0.25 x 127 = 31.75 shows frame
    // 31, and 0.5 gives 63. Values outside 0 to 1 stop at the end frames.
    for (const auto& [normal, frame] : {std::pair{0.5f, 63}, {1.4f, 127}, {-0.2f, 0}}) {
        mGain.SetNormal(normal);
        Settle();
        EXPECT_EQ(ColorAt(kOnKnob), FrameColor(frame)) << normal;
    }
}

TEST_F(KnobTest, ADragSetsTheValueAndASecondaryClickResetsIt)
{
    Press(kOnKnob);
    Move(Above(4));
    EXPECT_NEAR(mGain.GetValue(), 0.45f, 1e-4f);
    // 21 units would add 1.05 to the starting 0.25, so the value is held at 1. The release at the
    // same point sends no third kMsgSetNormal.
    Move(Above(21));
    Release(Above(21));
    Move(kOnKnob, 0);
    EXPECT_EQ(mGain.GetValue(), 1.0f);
    EXPECT_THAT(mGain.TakeCodes(), ElementsAre(kMsgControlGrabbed, kMsgUserChangeBegan, kMsgSetNormal, kMsgSetNormal,
                                               kMsgControlReleased, kMsgUserChangeEnded));

    Click(kOnKnob, kSecondaryButton);
    EXPECT_EQ(mGain.GetValue(), 0.25f);
    EXPECT_THAT(mGain.TakeCodes(),
                ElementsAre(kMsgControlGrabbed, kMsgSetNormal, kMsgControlReleased, kMsgUserChangeEnded));
}

TEST_F(KnobTest, IgnoresAPressOffItsShapeOrOnADisabledNode)
{
    // Two pixels inside the left edge, within the mask's rim of five.
    Click({10.2f, 22});
    mGain.SetDisabled(true);
    Click(kOnKnob);
    EXPECT_THAT(mGain.TakeCodes(), IsEmpty());
}

TEST_F(KnobTest, LetsGoOfItsNodeHoweverTheHoldEnds)
{
    const auto expectLetGo = [&](const char* how, int buttons, const std::function<void()>& end) {
        Press(kOnKnob, buttons);
        // Drops the codes of the press, so that only those of the ending are compared.
        mGain.TakeCodes();
        end();
        Settle();
        EXPECT_THAT(mGain.TakeCodes(), ElementsAre(kMsgControlReleased, kMsgUserChangeEnded)) << how;
        Release(kOnKnob);
    };
    expectLetGo("released elsewhere", kSecondaryButton, [&] { Release({30, 5}, kSecondaryButton); });
    // A hold begun with the secondary button must end even if the release reports the primary one,
    // as when Ctrl is let go before the mouse button.
    expectLetGo("Ctrl let go first", kSecondaryButton, [&] { Release(kOnKnob, kPrimaryButton); });
    expectLetGo("hidden", kPrimaryButton, [&] { mPanel->Hide(); });
    mPanel->Show();
    expectLetGo("disabled", kPrimaryButton, [&] { mGain.SetDisabled(true); });
    mGain.SetDisabled(false);
    expectLetGo("rebound", kPrimaryButton, [&] { mPanel->SetTarget(nullptr); });
    mPanel->SetTarget(&mModel);
    // Has to come last: the other endings are undone before the next case, but the removed panel
    // isn't put back.
    expectLetGo("removed", kPrimaryButton, [&] { mWindow->RootView().RemoveView(mPanel); });
}

TEST_F(KnobTest, ShowsANoteValueForAsLongAsItIsDragged)
{
    const DView& tooltip = *mWindow->FindNode<DView>("winvu.tooltipview");
    Press(kOnKnob);
    EXPECT_TRUE(tooltip.Frame().IsEmpty());
    // The second round shows that a release only hides the tooltip and a later drag can bring it
    // back.
    for (int drag = 0; drag < 2; ++drag) {
        mGain.NotifyObservers(MakeMessage(kMsgValueChanged, {{mGain.Path() + kSuffixTemporal, "quarter note"}}));
        Settle();
        EXPECT_TRUE(tooltip.IsVisible() && !tooltip.Frame().IsEmpty()) << drag;
        EXPECT_EQ(tooltip.Frame().Origin(), Control("Gain").Frame().Origin());
        Release(kOnKnob);
        EXPECT_FALSE(tooltip.IsVisible());
        Press(kOnKnob);
    }
}

using ScrollKnobTest = PanelFixture;

TEST_F(ScrollKnobTest, ShowsAndMovesAViewsScrollPosition)
{
    MakePanel({{.name = "Scroll", .bounds = kKnobPixels, .visualFrames = 64, .specialFrames = 45}})
        .AddScrollKnob("Scroll", "~winvu.list.verticalscroller");
    DView* list = mWindow->AddView(std::make_unique<DView>("list", DRect{20, 0, 10, 10}));
    list->SetScrollable(false, true);
    // The position is the top over the content's height: 15 / 40 = 0.375, and 0.375 x 63 cut down
    // is frame 23.
    list->SetBounds({0, 15, 10, 40});
    ShowPanel();
    const auto& knob = Control<DScrollKnob>("Scroll");
    EXPECT_EQ(knob.ShownFrame(), 23);
    EXPECT_EQ(ColorAt(kOnKnob), FrameColor(33, ImageKind::Special));

    // Half way through less content: only the size is announced.
    list->SetBounds({0, 5, 10, 20});
    Settle();
    EXPECT_EQ(knob.DisplayNormal(), 0.25f);

    Press(kOnKnob);
    // 2.5 units add 0.125 to the position of 0.25, and 0.375 of the height of 20 is 7.5.
    Move(Above(2.5f));
    Release(Above(2.5f));
    EXPECT_NEAR(list->Bounds().y, 7.5f, 1e-3f);
}

using SwitchKnobTest = PanelFixture;

TEST_F(SwitchKnobTest, StepsThroughTheChoicesAndStopsAtTheEnds)
{
    auto& mode = AddNode<DControlStringNode>("mode", "b");
    mode.SetChoices({"a", "b", "c"});
    MakePanel({{"Mode", kKnobPixels, 4}}).AddSwitchKnob("Mode", "mode");
    ShowPanel();
    EXPECT_EQ(ColorAt(kOnKnob), FrameColor(1));

    Press(kOnKnob);
    Move(Above(6));
    EXPECT_EQ(mode.GetValue(), "b");
    Move(Above(7));
    // "c" is the last choice, so going on to 21 changes nothing and sends nothing: only the steps
    // to "c" and to "a" appear among the codes.
    Move(Above(21));
    EXPECT_EQ(ColorAt(kOnKnob), FrameColor(2));
    Move(Above(-7));
    Release(Above(-7));
    EXPECT_EQ(mode.GetValue(), "a");
    EXPECT_THAT(mode.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgReadState, kMsgReadState, kMsgUserChangeEnded));
}

} // namespace
} // namespace marrowfen::test
