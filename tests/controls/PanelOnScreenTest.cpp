#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlIntNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"
#include "support/foundation/MessageRecorder.h"
#include "support/windowing/MainLoopHelpers.h"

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
        return OnScreen(*mWindow, Centre(name) - DPoint{0, above});
    };

    user.Drag(at("Gain"), at("Gain", 11));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(gain.GetValue() - 0.55f) < 0.01f; }));
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Gain")) == FrameColor(5); }));
    user.Click(at("Gain"), MouseButton::Left, "ctrl");
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Gain")) == FrameColor(0); }));

    user.Drag(at("Mode"), at("Mode", 10));
    EXPECT_TRUE(PumpUntil([&] { return mode.GetValue() == "b"; }));
    user.Click(at("Go"));
    EXPECT_TRUE(PumpUntil([&] { return receiver.Commands() == std::vector<std::string>{"go"}; }));

    user.DoubleClick(at("Tempo"));
    ASSERT_TRUE(PumpUntil([&] { return mWindow->GetKeyFocus() != nullptr; }));
    user.Key("9 5 Return");
    EXPECT_TRUE(PumpUntil([&] { return tempo.GetValue() == 95000; }));

    // Nothing but the hiding asks for this paint.
    Control("Go").Hide();
    EXPECT_TRUE(PumpUntil([&] { return user.ColorAt(at("Go")) == BackdropColor(1); }));
}

} // namespace
} // namespace marrowfen::test
