/*
 * Plays a user who drags, clicks and types on two spinners, and checks the value in the node, the
 * messages it receives and the key focus. Tempo counts in thousands, so 120000 is shown as 120,
 * while Beat is held to a list of four values. Tests reuse one spinner for several inputs, so a
 * row often depends on the value left by the one before.
 */
#include "controls/DScalableSpinner.h"
#include "foundation/parameters/DControlIntNode.h"
#include "support/controls/PanelFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

// The middles of the two spinners, in units of ten pixels: Tempo starts at 10, 10 and measures 6
// by 2.
constexpr DPoint kOnTempo{13, 11};
constexpr DPoint kOnBeat{23, 11};

class SpinnerTest : public PanelFixture {
protected:
    // The nodes declared at the end of the class already exist when this body runs, so the paths
    // below find them.
    SpinnerTest()
    {
        DPanelView& panel = MakePanel({{"Tempo", {100, 100, 60, 20}}, {"Beat", {200, 100, 60, 20}}});
        panel.AddSpinner("Tempo", "tempo", 1000, 1000);
        panel.AddSpinner("Beat", "beat", 1, 1);
        Control<DSpinner>("Beat").SetValues({2, 4, 8, 16});
        ShowPanel();
    }

    /// Upwards for a positive count.
    void DragSteps(DPoint point, int steps)
    {
        Press(point);
        for (int step = 0; step < std::abs(steps); ++step) {
            // One unit of travel is one step. Up is towards smaller y.
            point.y += steps > 0 ? -1 : 1;
            Move(point);
        }
        Release(point);
    }

    void Enter(DPoint point, const std::string& keys)
    {
        DoubleClick(point);
        Type(keys);
    }

    // The upper limit is deliberately no whole thousand: a typed number that is far too large ends
    // at 400000, the highest value that can be shown.
    Watched<DControlIntNode>& mTempo = AddNode<DControlIntNode>("tempo", 20000, 400500, 120000, "");
    Watched<DControlIntNode>& mBeat = AddNode<DControlIntNode>("beat", 2, 16, 4, "");
};

TEST_F(SpinnerTest, ADragTakesOneStepAMoveWithinTheRange)
{
    EXPECT_EQ(Control<DSpinner>("Tempo").Text(), "120");
    DragSteps(kOnTempo, 2);
    EXPECT_EQ(Control<DSpinner>("Tempo").Text(), "122");
    // One message per step between a single begin and end.
    EXPECT_THAT(mTempo.TakeCodes(),
                ElementsAre(kMsgUserChangeBegan, kMsgReadState, kMsgReadState, kMsgUserChangeEnded));
    mTempo.SetValue(21000);
    // The first step goes from 21000 to 20000; the other two stop at the lower limit.
    DragSteps(kOnTempo, -3);
    EXPECT_EQ(mTempo.GetValue(), 20000);
}

TEST_F(SpinnerTest, TakesATypedNumberInTheUnitsThatItShows)
{
    // Letters are skipped, so 9x5 is 95. Escape and an empty Return keep the 95000 of the first
    // row, and 3 is raised to the minimum of 20000.
    const std::pair<const char*, int64_t> cases[] = {
        {"9x5\r", 95000}, {"77\x1b", 95000}, {"\r", 95000}, {"3\r", 20000}, {"99999999999999999999999\r", 400000}};
    for (const auto& [keys, tempo] : cases) {
        Enter(kOnTempo, keys);
        EXPECT_EQ(mTempo.GetValue(), tempo) << keys;
    }
    // No Return here: the click elsewhere commits the number.
    Enter(kOnTempo, "88");
    Click({35, 25});
    EXPECT_EQ(mTempo.GetValue(), 88000);
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
}

TEST_F(SpinnerTest, DigitsAfterASingleClickAreTypedIntoTheBoxAndOtherKeysGreyIt)
{
    const std::pair<const char*, int64_t> cases[] = {{"95\r", 95000}, {"77\x1b", 95000}, {"\r", 95000}};
    auto& spinner = Control<DSpinner>("Tempo");
    for (const auto& [keys, tempo] : cases) {
        Click(kOnTempo);
        Type(keys);
        EXPECT_EQ(mTempo.GetValue(), tempo) << keys;
    }
    EXPECT_EQ(mWindow->GetKeyFocus(), &spinner) << "a Return alone reached the window's shortcuts";

    // With no box open, a key that is not a digit only greys the spinner; the node is not
    // disabled, and losing the focus restores the look.
    Type("x");
    EXPECT_TRUE(spinner.HasDisabledLook());
    Click({35, 25});
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
    EXPECT_FALSE(spinner.HasDisabledLook());
    Click(kOnTempo);
    Type("88");
    Click({35, 25});
    EXPECT_EQ(mTempo.GetValue(), 88000) << "a click elsewhere commits, as after a double click";
    DragSteps(kOnTempo, 1);
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr) << "a drag is no click";
}

TEST_F(SpinnerTest, AListStepsOnFromTheValueThatTheNodeHas)
{
    DragSteps(kOnBeat, 1);
    EXPECT_EQ(mBeat.GetValue(), 8);
    mBeat.SetValue(2);
    Settle();
    // From 2 the next entry is 4. A spinner that remembered its own last position, 8, would go to
    // 16.
    DragSteps(kOnBeat, 1);
    EXPECT_EQ(mBeat.GetValue(), 4);
    DragSteps(kOnBeat, 5);
    EXPECT_EQ(mBeat.GetValue(), 16);

    // 6 is not in the list and lies as far from 4 as from 8; the lower one is taken.
    Enter(kOnBeat, "6\r");
    EXPECT_EQ(mBeat.GetValue(), 4);
    DragSteps(kOnBeat, -1);
    EXPECT_EQ(mBeat.GetValue(), 2);
}

TEST_F(SpinnerTest, ADisabledNodeEndsTheDragAndRefusesTheNext)
{
    Press(kOnTempo);
    mTempo.SetDisabled(true);
    // The spinner has to learn of the change before the button is released, as it is the disabling
    // that must end the drag.
    Settle();
    Release(kOnTempo);
    EXPECT_FALSE(Control("Tempo").IsMouseListener());
    DoubleClick(kOnTempo);
    // One pair only: neither the late release nor the double click adds to it.
    EXPECT_THAT(mTempo.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgUserChangeEnded));
}

TEST_F(SpinnerTest, ANewTargetEndsTheTyping)
{
    DNode* other = mApp.MakeChild<DNode>("other");
    const auto* otherTempo = other->MakeChild<DControlIntNode>("tempo", 20000, 400000, 60000, "");
    Enter(kOnTempo, "99");
    mPanel->SetTarget(other);
    // The typing ended with the change of target, so this Return must not carry the 99 over to the
    // new node.
    Type("\r");
    EXPECT_EQ(otherTempo->GetValue(), 60000);
    EXPECT_EQ(Control<DSpinner>("Tempo").Text(), "60");
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
}

} // namespace
} // namespace marrowfen::test
