/*
 * Drives buttons, indicators and meters through their model nodes and checks both directions: a
 * click must change the node's value, and a change of the node must change the frame drawn. Each
 * test adds its nodes, builds and shows the panel, then reads a control's state or the colour at
 * its centre, which tells the frame on show. Settle lets a node's change reach the controls, while
 * meters are stepped with Tick.
 */
#include "controls/DMeter.h"
#include "controls/DSimpleButton.h"
#include "foundation/DFloatNode.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using Look = DSimpleButton::Look;

// In pixels. Clicks use units of ten pixels, so this spans x from 2 to 8 and y from 2 to 6.
constexpr DRect kPlace{20, 20, 60, 40};
constexpr char kStandardStrip[] = "\"StandardImageStates\":\"yes\"\n";

class ButtonsAndMeters : public PanelFixture {
protected:
    DColor Shown(const std::string& name) { return ColorAt(Centre(name)); }
};

TEST_F(ButtonsAndMeters, ARadioButtonFollowsItsNodeAndCannotBeClickedOff)
{
    auto& steps = AddNode<DControlStringNode>("steps", "four");
    // With NULL as its off value the button has nothing to switch back to, so a second click
    // leaves "eight". The closing 10 is the rim in pixels: the click at 2.5 is only 5 pixels
    // inside the edge and misses.
    MakePanel({{"Eight", kPlace, 3, kStandardStrip, 10}}).AddButton("Eight", "steps", "eight", "NULL", true);
    ShowPanel();
    steps.TakeCodes();

    Click({2.5f, 2.5f});
    EXPECT_EQ(steps.GetValue(), "four") << "the rim is outside the mask";
    Click(Centre("Eight"));
    EXPECT_EQ(steps.GetValue(), "eight");
    EXPECT_THAT(steps.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgReadState, kMsgUserChangeEnded));
    EXPECT_EQ(Shown("Eight"), FrameColor(2));

    Press(Centre("Eight"));
    EXPECT_EQ(Shown("Eight"), FrameColor(1));
    Release(Centre("Eight"));
    EXPECT_EQ(steps.GetValue(), "eight");
    EXPECT_EQ(Shown("Eight"), FrameColor(2));

    steps.SetValue("two");
    Settle();
    EXPECT_EQ(Shown("Eight"), FrameColor(0));
}

TEST_F(ButtonsAndMeters, AButtonThatSendsOnReleaseCanBeLeftAndShowsItsNamedFrames)
{
    auto& mode = AddNode<DStringNode>("mode", "stop");
    MakePanel(
        {{"Record", kPlace, 5, "\"StartOffIdle\":1\n\"StartOnIdle\":2\n\"StartOnPressed\":3\n\"StartSpecial\":4\n"}})
        .AddButtonWithString("Record", "mode", "record", "stop", "armed", false);
    ShowPanel();

    // The value is still "stop", but the description names a pressed frame only for the on state,
    // so frame 3 stands in.
    Press(Centre("Record"));
    EXPECT_EQ(Shown("Record"), FrameColor(3)) << "a state without a frame repeats the one before";
    Release({30, 20});
    EXPECT_EQ(Shown("Record"), FrameColor(1));
    EXPECT_EQ(mode.Value(), "stop");

    for (const char* next : {"record", "stop"}) {
        Click(Centre("Record"));
        EXPECT_EQ(mode.Value(), next);
    }
    // "armed" is neither the on nor the off value: it shows the special frame, and a click must
    // not overwrite it.
    mode.SetValue("armed");
    Settle();
    Click(Centre("Record"));
    EXPECT_EQ(mode.Value(), "armed");
    EXPECT_EQ(Shown("Record"), FrameColor(4));
}

TEST_F(ButtonsAndMeters, AButtonComesBackToLifeWithItsNodeOrWithAnother)
{
    auto& power = AddNode<DControlStringNode>("power", "on");
    auto& plain = AddNode<DStringNode>("plain", "off");
    // Disabled before the button is bound, so the button has to read this state when it binds and
    // not wait for a notice.
    power.SetDisabled(true);
    MakePanel({{"Power", kPlace, 3, kStandardStrip}}).AddButton("Power", "power", "on", "off", true);
    ShowPanel();
    auto& button = Control<DSimpleButton>("Power");
    EXPECT_EQ(button.State(), Look::Special);

    power.SetDisabled(false);
    Settle();
    EXPECT_EQ(button.State(), Look::OnIdle);
    Click(Centre("Power"));
    EXPECT_EQ(power.GetValue(), "off");

    power.SetDisabled(true);
    Settle();
    EXPECT_TRUE(button.IsLocked());
    button.SetTarget(&plain);
    Click(Centre("Power"));
    EXPECT_EQ(plain.Value(), "on");
}

TEST_F(ButtonsAndMeters, AnIndicatorLightsForOneValueWithTheFramesThatCarryOver)
{
    auto& step = AddNode<DStringNode>("step", "1");
    DPanelView& panel =
        MakePanel({{"Lamp", kPlace, 4, "\"StartOffIdle\":0\n\"EndOffIdle\":0\n\"StartOffToOn\":2\n\"EndOffToOn\":3\n"},
                   {"Blank", {100, 20, 20, 20}}});
    // Lamp has no idle frame for on, so it rests on frame 2, where its change from off to on
    // starts.
    panel.AddIndicator("Lamp", "step", "1", "NULL");
    panel.AddIndicator("Blank", "step", "1", "NULL");
    ShowPanel();

    EXPECT_EQ(Shown("Lamp"), FrameColor(2));
    EXPECT_EQ(Shown("Blank"), BackdropColor(1));
    step.SetValue("2");
    Settle();
    EXPECT_EQ(Shown("Lamp"), FrameColor(0));
}

TEST_F(ButtonsAndMeters, AMeterCatchesThePeakBetweenTicksAndFallsSteadily)
{
    auto& level = AddNode<DFloatNode>("level", 0.0f);
    MakePanel({{"Meter", kPlace, 11}}).AddMeter("Meter", "level");
    ShowPanel();
    const auto expectFrames = [&](std::initializer_list<int> frames) {
        for (const int frame : frames) {
            Tick();
            EXPECT_EQ(Shown("Meter"), FrameColor(frame)) << frame;
        }
    };

    // All four values arrive before the first tick. The peak of 0.55 decides, giving frame 5 of 0
    // to 10; neither the NaN nor the later 0.1 may displace it.
    for (const float value : {0.2f, 0.55f, std::nanf(""), 0.1f})
        level.SetValue(value);
    expectFrames({5, 3, 1, 0, 0});
    level.SetValue(INFINITY);
    expectFrames({10, 10, 8});
}

TEST_F(ButtonsAndMeters, AMeterWithMarksSpreadsThemEvenlyAndRisesNoFasterThanItMay)
{
    AddNode<DFloatNode>("level", 1.0f);
    // Six marks make five stretches of 0.2. A level of 0.3 is about -10.5 dB, a quarter of the way
    // from -12 to -6, so it sits near 0.45 and shows frame 4.
    MakePanel({{"Meter", kPlace, 11}}).AddMeterWithLevels("Meter", "level", {-48, -24, -12, -6, -3, 0}, 0.3f, 0.05f);
    ShowPanel();

    // The levels are 0.3, 0.55, 0.8 and 1.
    for (const int frame : {4, 6, 8, 10}) {
        Tick();
        EXPECT_EQ(Shown("Meter"), FrameColor(frame)) << frame;
    }
    EXPECT_EQ(Control<DMeter>("Meter").LevelToPosition(0.003f), 0.0f);
}

} // namespace
} // namespace marrowfen::test
