/*
 * Plays a user at a real display: pointer and keys go through the windowing system to a panel on
 * screen, and the tests wait for the nodes, and in places the screen's pixels, to follow. Input is
 * delivered by the main loop, so each step pumps it until the expected result shows before the
 * next one begins. The window must be active before the first input. The first test covers knobs,
 * a spinner and a command button, the second buttons, meters, texts, menus and icons.
 */
#include "controls/DControlCreator.h"
#include "controls/DTextButton.h"
#include "controls/DTextControl.h"
#include "foundation/DFloatNode.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlIntNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"
#include "support/foundation/MessageRecorder.h"
#include "support/windowing/MainLoopHelpers.h"
#include "windowing/MainLoop.h"

namespace marrowfen::test {
namespace {

using PanelOnScreenTest = PanelFixture;

TEST_F(PanelOnScreenTest, RealClicksDragsAndKeysChangeTheNodes)
{
    auto& gain = AddNode<DControlFloatNode>("gain", 0.0f, 1.0f, 0.0f, "");
    auto& mode = AddNode<DControlStringNode>("mode", "a");
    auto& tempo = AddNode<DControlIntNode>("tempo", 20000, 400000, 120000, "");
    auto& receiver = AddNode<MessageRecorder>("receiver");
    mode.SetChoices({"a", "b"});
    DPanelView& panel = MakePanel({{"Gain", {20, 200, 40, 40}, 11},
                                   {"Mode", {100, 200, 40, 40}},
                                   {"Tempo", {180, 200, 60, 20}},
                                   {"Go", {280, 200, 60, 20}}});
    panel.AddKnob("Gain", "gain");
    panel.AddSwitchKnob("Mode", "mode");
    panel.AddSpinner("Tempo", "tempo", 1000, 1000);
    panel.AddCommandButton("Go", "receiver", "go", false);
    ShowPanel();
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    TestDisplay& user = TestDisplay::Get();
    const auto at = [&](const std::string& name, float above = 0) {
        // The panel's y axis points down, so a point above the centre has the smaller y.
        return OnScreen(*mWindow, Centre(name) - DPoint{0, above});
    };

    // 11 units at 0.05 each take the knob from 0 to 0.55, which shows frame 5 of 0 to 10.
    user.Drag(at("Gain"), at("Gain", 11));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(gain.GetValue() - 0.55f) < 0.01f; }));
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Gain")) == FrameColor(5); }));
    // Ctrl with the left button counts as the secondary click, which puts the knob back to its
    // default of 0.
    user.Click(at("Gain"), MouseButton::Left, "ctrl");
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Gain")) == FrameColor(0); }));

    // 10 units are more than the roughly seven that a step needs, and "b" is the last choice.
    user.Drag(at("Mode"), at("Mode", 10));
    EXPECT_TRUE(PumpUntil([&] { return mode.GetValue() == "b"; }));
    user.Click(at("Go"));
    EXPECT_TRUE(PumpUntil([&] { return receiver.Commands() == std::vector<std::string>{"go"}; }));

    // The double click opens the spinner's text for editing, and the keys must wait until it has
    // the focus. The node holds thousandths of what is typed, so 95 becomes 95000.
    user.DoubleClick(at("Tempo"));
    ASSERT_TRUE(PumpUntil([&] { return mWindow->GetKeyFocus() != nullptr; }));
    user.Key("9 5 Return");
    EXPECT_TRUE(PumpUntil([&] { return tempo.GetValue() == 95000; }));

    // Nothing but the hiding asks for this paint.
    Control("Go").Hide();
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Go")) == BackdropColor(1); }));
}

TEST_F(PanelOnScreenTest, RealClicksAndTypingReachButtonsTextsMenusAndIcons)
{
    auto& power = AddNode<DControlStringNode>("power", "off");
    auto& level = AddNode<DFloatNode>("level", 0.0f);
    auto& title = AddNode<DControlStringNode>("title", "Untitled");
    auto& notes = AddNode<DControlStringNode>("notes", "");
    auto& part = AddNode<DControlStringNode>("part", "Demo");
    auto& icon = AddNode<DControlStringNode>("icon", "Bass.png");
    auto& receiver = AddNode<MessageRecorder>("receiver");
    part.SetChoices({"Rock.Straight", "Rock.Shuffle", "Demo"});
    icon.SetChoices({"Bass.png", "Drums.png", "Melody.png"});
    const std::string offAndOn = "\"StartOffIdle\":0\n\"EndOffIdle\":0\n\"StartOnIdle\":2\n\"EndOnIdle\":2\n";
    DPanelView& panel = MakePanel({{"Power", {20, 20, 40, 20}, 3, offAndOn},
                                   {"Lamp", {80, 20, 20, 20}, 3, offAndOn},
                                   {"Meter", {120, 20, 60, 20}, 11},
                                   {"Title", {20, 60, 150, 14}},
                                   {"Part", {20, 90, 150, 14}},
                                   {"Notes", {220, 20, 146, 98}},
                                   {"Icon", {20, 140, 40, 40}}});
    panel.AddButton("Power", "power", "on", "off", true);
    panel.AddIndicator("Lamp", "power", "on", "off");
    // A rise of 1 and a fall of 0 let the meter reach the top at once and stay there, so the wait
    // for frame 10 can't miss it.
    panel.AddMeterWithLevels("Meter", "level", {-48, 0}, 1.0f, 0.0f);
    panel.AddLabel("Title", "title", true, 20);
    panel.AddTextListControl("Part", "part");
    panel.AddCustomControl("Notes", "notes", DPanelControlCreator<DTextControl>());
    panel.AddIconButton("Icon", "icon", true);
    ShowPanel();
    // Added straight to the panel, so its frame is in units of ten pixels, not in pixels like
    // those above.
    auto* link = panel.AddView(std::make_unique<DTextButton>("link", DRect{22, 20, 15, 3}, "Read more", "more"));
    link->Font().SetSize(1.6f);
    link->SetTarget(&receiver);
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    TestDisplay& user = TestDisplay::Get();
    const auto at = [&](const std::string& name) { return OnScreen(*mWindow, Centre(name)); };
    const auto clickAndType = [&](const std::string& name, const std::string& text) {
        user.Click(at(name));
        // A failed assertion leaves only this lambda: the typing is skipped, but the test goes on.
        ASSERT_TRUE(PumpUntil([&] { return mWindow->GetKeyFocus() != nullptr; }));
        user.Type(text);
    };

    user.Click(at("Power"));
    // Lamp is bound to the same node as Power, so its lighting shows that the click went through
    // the node.
    EXPECT_TRUE(PumpUntil([&] { return power.GetValue() == "on" && user.ColorAt(at("Lamp")) == FrameColor(2); }));
    level.SetValue(1.0f);
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Meter")) == FrameColor(10); }));

    clickAndType("Title", "Verse 2\n");
    EXPECT_TRUE(PumpUntil([&] { return title.GetValue() == "Verse 2"; }));
    clickAndType("Notes", "Capo on the second fret, and let it ring.\nSlow!");
    // One click does two things: it takes the focus from the notes, which stores them, and presses
    // the link, which sends "more". The typed line break is stored as \r.
    user.Click(OnScreen(*mWindow, {24, 21}));
    EXPECT_TRUE(PumpUntil([&] { return notes.GetValue() == "Capo on the second fret, and let it ring.\rSlow!"; }));
    EXPECT_TRUE(PumpUntil([&] { return receiver.Commands() == std::vector<std::string>{"more"}; }));

    // The click does not come back until the menu has closed, so a timer has to answer it.
    bool submenuOpened = false;
    bool answered = false;
    // Runs on each tick while the menu is open. The dot in the choices makes a "Rock" submenu:
    // with one menu open the keys enter it, with two they go down to "Shuffle" and pick it. Each
    // exchange lets its keys go out once, however many ticks see the same number of menus.
    const DTickTimer answer([&] {
        const int menus = answered ? 0 : user.OpenMenuCount();
        if (menus == 1 && !std::exchange(submenuOpened, true))
            user.Key("Down Right");
        else if (menus == 2 && !std::exchange(answered, true))
            user.Key("Down Return");
    });
    // The timer has to exist by now, because the wait for the menu happens inside this click.
    user.Click(at("Part"));
    EXPECT_TRUE(PumpUntil([&] { return part.GetValue() == "Rock.Shuffle"; }));

    user.Press(at("Icon"));
    ASSERT_TRUE(PumpUntil([&] { return mWindow->GetPopupView() != nullptr; }));
    // The grid opens at the button's right edge, x 6 and y 14, so this is 8 across and 3 down: the
    // second cell, "Drums.png". The button stays held, and the release below does the picking.
    user.MoveMouse(OnScreen(*mWindow, {14, 17}));
    PumpTicks(5);
    user.KeepScreenshot("controls", {100, 100, 400, 300});
    user.Release();
    EXPECT_TRUE(PumpUntil([&] { return icon.GetValue().ends_with("/LayerIcons/Drums.png"); }));
}

} // namespace
} // namespace marrowfen::test
