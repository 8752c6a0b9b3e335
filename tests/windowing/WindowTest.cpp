/*
 * Plays simulated mouse, key and window actions into a window and its pop-up menus, and checks
 * what reaches the views, the application and the screen. The input goes through mUser and takes
 * effect while the test pumps, so a test waits for the last effect it expects and then compares
 * the rest. ProbeView records what gets through. Where nothing should happen, a later input or a
 * few extra ticks give an unwanted effect time to show.
 */
#include "foundation/Format.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/windowing/ApplicationFixture.h"
#include "windowing/DHostWindow.h"
#include "windowing/DPopupMenu.h"
#include "windowing/graphics/DBitmapContext.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr DColor kGreen{0, 200, 0, 255};

/// Notes its input, with points in tenths of a unit.
class ProbeView : public DView {
public:
    explicit ProbeView(const DRect& frame) : DView("probe", frame) { Background() = {.drawn = true, .color = kGreen}; }

    void MouseDown(DPoint point, int buttons) override { Note("down", point, buttons); }
    void MouseDoubleClick(DPoint point, int buttons) override { Note("double", point, buttons); }
    void MouseUp(DPoint point, int buttons) override { Note("up", point, buttons); }
    void MouseWheel(DPoint, int, int delta) override { wheel += delta; }
    void Drop(const DMessagePtr& message) override { dropped = message; }
    void KeyDown(char key) override { keys += key; }
    // Set onTimer before calling SetTimer(true), because calling an empty std::function throws.
    void Timer() override { onTimer(); }

    std::vector<std::string> events;
    std::string keys;
    int wheel = 0;
    DMessagePtr dropped;
    std::function<void()> onTimer;

private:
    void Note(const char* what, DPoint point, int buttons)
    {
        events.push_back(Format("%s %.0f,%.0f %d", what, point.x * 10, point.y * 10, buttons));
    }
};

class Window : public ApplicationFixture {
protected:
    ProbeView& AddProbe(const DRect& frame = {10, 10, 30, 20})
    {
        return *mWindow->AddView(std::make_unique<ProbeView>(frame));
    }

    // Polls rather than looking once, because painting follows some time after the change that
    // calls for it.
    bool Shows(DPoint point, DColor color)
    {
        return PumpUntil([&] { return mUser.ColorAt(At(point)) == color; });
    }
};

TEST_F(Window, ClicksAndTheWheelReachViewsInTheirOwnUnits)
{
    ProbeView& probe = AddProbe();
    probe.SetMouseCapture(true);
    // The probe starts at (10, 10), so (25, 13) is (15, 3) in its own units and is noted as
    // 150,30. The second press arrives as a double click in place of a second down.
    mUser.DoubleClick(At({25, 13}));
    // A ctrl click arrives with 2, just as the right click does, while ctrl+shift makes it 25.
    mUser.Click(At({11, 11}), MouseButton::Left, "ctrl");
    mUser.Click(At({13, 11}), MouseButton::Left, "ctrl+shift");
    mUser.Click(At({15, 11}), MouseButton::Right);
    mUser.Wheel(At({20, 20}), 3);
    ASSERT_TRUE(PumpUntil([&] { return probe.wheel == 3 * kWheelNotch; }));
    EXPECT_THAT(probe.events,
                ElementsAre("down 150,30 1", "up 150,30 1", "double 150,30 1", "up 150,30 1", "down 10,10 2",
                            "up 10,10 2", "down 30,10 25", "up 30,10 25", "down 50,10 2", "up 50,10 2"));
}

TEST_F(Window, KeysGoToTheFocusOrElseToTheirCommands)
{
    mWindow->MapKey(' ', ".app", "playtoggle");
    mWindow->MapKey(kCharReturn, ".app", "recordtoggle");
    mUser.Key("space Return");
    ASSERT_TRUE(PumpUntil([&] { return mApp.commands.size() == 2; }));

    ProbeView& probe = AddProbe();
    probe.SetKeyFocus(true);
    // The mapped space and Return now go to the probe and add no command. The plus-minus sign and
    // ctrl+k leave nothing in keys, and Return comes last so that its character ends the wait.
    mUser.Key("a shift+b space plusminus ctrl+k BackSpace Tab Escape Left Right Up Down Delete Return");
    ASSERT_TRUE(PumpUntil([&] { return probe.keys.ends_with('\r'); }));
    EXPECT_EQ(probe.keys, "aB \x08\x09\x1B\x1C\x1D\x1E\x1F\x7F\r");
    EXPECT_THAT(mApp.commands, ElementsAre("playtoggle", "recordtoggle"));
}

TEST_F(Window, ABusyWindowPassesOnOnlyReleasesAndFocusedTyping)
{
    ProbeView& probe = AddProbe();
    probe.SetMouseListener(true);
    probe.SetMouseCapture(true);
    probe.SetKeyFocus(true);
    mWindow->SetBusy(true);
    // The wheel turn, the press and the close click should all be lost. The release still has to
    // arrive, or a view that was pressed before the window became busy would not learn that the
    // button is up.
    mUser.Wheel(At({20, 20}), 1);
    mUser.Click(At({20, 20}));
    mUser.CloseActiveWindow();
    mUser.Key("x");
    ASSERT_TRUE(PumpUntil([&] { return probe.keys == "x" && !probe.events.empty(); }));
    PumpTicks(2);
    EXPECT_THAT(probe.events, ElementsAre("up 100,100 1"));
    EXPECT_EQ(probe.wheel, 0);
    EXPECT_EQ(mApp.Count(kMsgCloseRequest), 0);

    // The click that was ignored has not used up the close box.
    mWindow->SetBusy(false);
    mUser.CloseActiveWindow();
    EXPECT_TRUE(PumpUntil([&] { return mApp.Count(kMsgCloseRequest) == 1; }));
}

TEST_F(Window, TheCloseBoxAsksOnceUntilClosingIsAllowedAgain)
{
    mUser.CloseActiveWindow();
    mUser.CloseActiveWindow();
    // Serves as a marker: it is sent after both close clicks, so when its command arrives they
    // have been handled.
    mUser.Key("ctrl+n");
    ASSERT_TRUE(PumpUntil([&] { return !mApp.commands.empty(); }));
    PumpTicks(2);
    EXPECT_EQ(mApp.Count(kMsgCloseRequest), 1);

    mWindow->SetCloseAllowed(true);
    mUser.CloseActiveWindow();
    EXPECT_TRUE(PumpUntil([&] { return mApp.Count(kMsgCloseRequest) == 2; }));
    EXPECT_TRUE(mWindow->IsVisible());
}

TEST_F(Window, TheMenuBarAndItsShortcutsSendCommands)
{
    mUser.Key("ctrl+n ctrl+o ctrl+s ctrl+shift+s F1 ctrl+q");
    ASSERT_TRUE(PumpUntil([&] { return mApp.Count(kMsgCloseRequest) == 1; }));
    EXPECT_THAT(mApp.commands, ElementsAre("new", "open", "save", "saveas", "help"));

    // A height of -1 lies above the root view, where the menu bar is.
    mUser.Click(At({2, -1}));
    ASSERT_TRUE(PumpUntilMenus(1));
    mUser.KeepScreenshot("menu-bar", {190, 100, 420, 240});
    mUser.Key("Right");
    PumpTicks(4);
    mUser.Key("Down Down Return");
    EXPECT_TRUE(PumpUntil([&] { return mApp.FindNode<DStringNode>("about")->Equals("On"); }));
}

TEST_F(Window, PaintsViewsTooltipsAndDragImagesAndLeavesNoTrace)
{
    ProbeView& probe = AddProbe();
    ASSERT_TRUE(Shows({10, 10}, kGreen));
    EXPECT_NE(mUser.ColorAt(At({9.95f, 10})), kGreen);

    // The second showing has the same text as the first.
    for (int showing = 0; showing < 2; ++showing) {
        mWindow->SetTooltipText("-12.5 dB");
        mWindow->ShowTooltip(true, {12, 12});
        // kGreen has no red at all, so a red above 150 means that the tooltip covers the probe.
        ASSERT_TRUE(PumpUntil([&] { return mUser.ColorAt(At({12.35f, 12.35f})).red > 150; }));
        mUser.KeepScreenshot("tooltip", {280, 240, 200, 100});
        mWindow->ShowTooltip(false);
        ASSERT_TRUE(Shows({12.35f, 12.35f}, kGreen));
    }

    const auto image = std::make_shared<DBitmapContext>(20, 20);
    image->FillRect({0, 0, 20, 20});
    mUser.Press(At({50, 20}));
    PumpTicks(2);
    mWindow->BeginDrag({50, 20}, image, 1, {1, 1}, MakeMessage(4321, {{"riff", 7}}));
    mUser.MoveMouse(At({30, 20}));
    ASSERT_TRUE(Shows({30, 20}, {255, 0, 0}));
    mUser.MoveMouse(At({20, 20}));
    // The image has moved on to (20, 20), so the place it left must have been painted again.
    ASSERT_TRUE(Shows({30, 20}, kGreen));
    mUser.Release();
    ASSERT_TRUE(Shows({20, 20}, kGreen));
    ASSERT_TRUE(probe.dropped);
    EXPECT_EQ(probe.dropped->Int32Or(kKeyDragging, 0), 4321);
    EXPECT_EQ(probe.dropped->Int32Or("riff", 0), 7);
}

TEST_F(Window, AViewRemovedDuringATickIsNotCalled)
{
    ProbeView& first = AddProbe();
    ProbeView* second = &AddProbe();
    // Kept alive, so that a call to it would show.
    std::unique_ptr<DView> removed;
    // The exchange empties second before the view goes, so the wait below ends and no later tick
    // uses the old pointer.
    first.onTimer = [&] { removed = mWindow->RootView().RemoveView(std::exchange(second, nullptr)); };
    // Fails on any call at all, so the test also needs first to get its tick before second does.
    second->onTimer = [] { FAIL(); };
    first.SetTimer(true);
    second->SetTimer(true);
    second->SetKeyFocus(true);
    ASSERT_TRUE(PumpUntil([&] { return !second; }));
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
}

TEST_F(Window, ResizingLaysOutTheRootViewAndLeavesOutTheMenuBar)
{
    mWindow->SetSize(900, 600);
    mWindow->MoveTo({100, 120});
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    EXPECT_EQ(mWindow->RootView().Frame(), (DRect{0, 0, 90, 60}));
    EXPECT_EQ(mWindow->GetScreenPosition(), (DPoint{100, 120}));
    // The root view gets the whole 900 by 600, at ten to a unit, so the menu bar adds to the
    // height of the window.
    EXPECT_GT(mUser.ActiveWindow()->bounds.height, 600);

    const BackgroundJob job([&] {
        mApp.SendMessage(mWindow.get(), MakeMessage(kMsgSetWindowTitle, {{kKeyTitle, "Song"}}));
    });
    EXPECT_TRUE(PumpUntil([&] { return mUser.ActiveWindowTitle() == "Song"; }));
}

TEST_F(Window, AHostWindowIsARealWindowThatAsksBeforeClosing)
{
    std::unique_ptr<DHostWindow> host;
    host = std::make_unique<DHostWindow>("Amplifier", mWindow.get(), [&] { host.reset(); });
    host->SetSize(320, 200);
    host->Show();
    ASSERT_TRUE(PumpUntil([&] { return mUser.ActiveWindowTitle() == "Amplifier"; }));
    EXPECT_EQ(mUser.ActiveWindow()->id, std::to_string(reinterpret_cast<uintptr_t>(host->GetNativeHandle())));
    EXPECT_EQ(mUser.ActiveWindow()->bounds.width, 320);
    mUser.CloseActiveWindow();
    EXPECT_TRUE(PumpUntil([&] { return !host; }));
}

class PopupMenu : public ApplicationFixture {
protected:
    PopupMenu()
    {
        // A dot splits a choice into levels, so Rock and Jazz show at the top and the choices
        // under Rock in a second menu. The last two choices try out empty parts.
        mNode->SetChoices({"Rock", "Rock.Slow", "Jazz", "..", "Rock..Fast"});
        mMenu->SetTarget(mNode.get());
    }

    void PopUp(const std::function<void()>& user)
    {
        // The script must be in place before Popup opens the menu. It expects rather than asserts,
        // so that user() still runs and can close the menu when the wait fails.
        const Meanwhile script([&] {
            EXPECT_TRUE(PumpUntilMenus(1));
            user();
        });
        mMenu->Popup(At({10, 10}));
    }

    std::unique_ptr<DControlStringNode> mNode = std::make_unique<DControlStringNode>("style", "none");
    std::unique_ptr<DPopupMenu> mMenu = std::make_unique<DPopupMenu>();
};

TEST_F(PopupMenu, NestsChoicesAndSelectsThePickedOne)
{
    PopUp([&] { mUser.Key("Escape"); });
    EXPECT_EQ(mNode->GetValue(), "none");

    PopUp([&] {
        mUser.Key("Down Right");
        EXPECT_TRUE(PumpUntilMenus(2));
        mUser.KeepScreenshot("pop-up", {280, 230, 300, 120});
        mUser.Key("Down Return");
    });
    // Index 4 is "Rock..Fast", picked straight from the second menu, so the doubled dot adds no
    // level of its own.
    EXPECT_EQ(mNode->GetIndex(), 4);

    PopUp([&] {
        mUser.MoveMouse(At({13, 13.5f}));
        PumpTicks(10);
        mUser.Click(At({14, 14}));
    });
    EXPECT_EQ(mNode->GetValue(), "Jazz");

    mMenu->SetSeparator('/');
    // No choice holds a slash, so all five stay side by side at the top.
    EXPECT_EQ(mMenu->BuildItems().children.size(), 5u);
}

TEST_F(PopupMenu, SurvivesItsOwnerOrTargetGoingMeanwhile)
{
    PopUp([&] {
        // The menu goes while it is still showing, so the pick that follows must not reach the
        // node.
        mMenu.reset();
        mUser.Key("Down Down Return");
    });
    EXPECT_EQ(mNode->GetValue(), "none");

    mMenu = std::make_unique<DPopupMenu>();
    mMenu->SetTarget(mNode.get());
    PopUp([&] {
        mNode.reset();
        mUser.Key("Down Down Return");
    });
    EXPECT_THAT(mMenu->BuildItems().children, IsEmpty());
}

} // namespace
} // namespace marrowfen::test
