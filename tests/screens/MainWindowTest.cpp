/*
 * Drives the main window with clicks on controls found by path, and checks its layout, the
 * commands that reach the application and the riff that its controls act on. ScreensFixture
 * supplies the window, the riff switcher and a record of the commands. AddRiff makes the new riff
 * current, and several tests rely on that.
 */
#include "controls/DPanelView.h"
#include "screens/ScreensMessages.h"
#include "support/screens/ScreensFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using MainWindow = ScreensFixture;

TEST_F(MainWindow, IsExactlyAsLargeAsItsStackOfPanels)
{
    float y = 0;
    for (const char* panel : {"songview", "rifflistview", "riffrecorder", "inputpanel"}) {
        EXPECT_FLOAT_EQ(View(panel).Frame().y, y) << panel;
        y += View(panel).Frame().height;
    }
    EXPECT_FLOAT_EQ(mWindow->GetBounds().width, 102.4f);
    EXPECT_FLOAT_EQ(mWindow->GetBounds().height, 68.8f);
    // The open input panel ends where the stack ends, so it overlaps the stack instead of adding
    // to the window's height.
    EXPECT_FLOAT_EQ(View("inputopenpanel").Frame().Bottom(), y);
    EXPECT_EQ(mWindow->MainView()->Path(), ".app.Fretgrove.winvu.pivanemainview");
}

TEST(MainWindowPlace, KeepsTheTitleBarOnASmallScreen)
{
    // Across, half of the spare room is left: (1440 - 900) / 2 = 270. Down, 60 is a fifth of the
    // spare 300, whereas a fifth of the spare 100 would be 20 and the window is held at 40.
    EXPECT_TRUE(DPivaneWindow::PlaceOnScreen({0, 0, 1440, 900}, 900, 600) == (DPoint{270, 60}));
    EXPECT_TRUE(DPivaneWindow::PlaceOnScreen({0, 0, 1024, 700}, 900, 600) == (DPoint{62, 40}));
}

TEST_F(MainWindow, LeavesClosingAndDelayedCommandsToTheApplication)
{
    const DMessagePtr open = MakeCommand(kCmdOpenSong);
    open->SetInt64(kKeyDelayedOpen, 1);
    mRig.App().SendMessage(mWindow.get(), open);
    mRig.App().SendMessage(mWindow.get(), MakeCommand(kCmdSaveSong));
    mRig.App().SendMessage(mWindow.get(), MakeMessage(kMsgCloseRequest));
    Settle();

    // Only the command marked as delayed is passed on; the save is not, and the close request
    // arrives without closing the window.
    EXPECT_THAT(Commands(), testing::ElementsAre(kCmdOpenSong));
    EXPECT_EQ(mRig.AppMessages().Count(kMsgCloseRequest), 1u);
    EXPECT_TRUE(mWindow->IsOpen());
}

TEST_F(MainWindow, TheRecorderFollowsTheCurrentRiffAndOutlivesIt)
{
    DRiffBay& first = AddRiff("riff1");
    DRiffBay& second = AddRiff("riff2");
    Click("riffrecorder.AutoMuteLayers");
    EXPECT_TRUE(second.AutoMuteNode().Equals(kSwitchOn));
    EXPECT_TRUE(first.AutoMuteNode().Equals(kSwitchOff));

    mSwitcher.PostRemoveRiff(&second, kLocalOrigin);
    Settle();
    Click("riffrecorder.AutoMuteLayers");
    EXPECT_TRUE(first.AutoMuteNode().Equals(kSwitchOn));
    Click("inputpanel.Hardware");
    EXPECT_EQ(Node<DStringNode>(".app.inputmonitor").Value(), kSwitchOn);
}

TEST_F(MainWindow, TheOpenInputPanelBorrowsRoomFromTheRiffScreen)
{
    AddRiff("riff1");
    const DView& screen = View("riffrecorder.LayerView");
    const float height = screen.Frame().height;

    Click("inputpanel.Effects");
    mWindow->MainView()->TargetValueChanged(MakeMessage(kMsgValueChanged, {{kPathMonitorEffectEdit, kSwitchOn}}));
    EXPECT_TRUE(View("inputopenpanel.EffectView.wah").IsVisible());
    EXPECT_FALSE(View("inputpanel.Gain").IsVisible());
    // The screen shrinks exactly to the top edge of the open panel, and must get its full height
    // back when that closes.
    EXPECT_FLOAT_EQ(screen.WindowFrame().Bottom(), View("inputopenpanel").Frame().y);

    Click("inputopenpanel.Effects");
    EXPECT_FALSE(View("inputopenpanel").IsVisible());
    EXPECT_TRUE(View("inputpanel.Gain").IsVisible());
    EXPECT_EQ(screen.Frame().height, height);
}

TEST_F(MainWindow, AClickOnTheSongLayersMakesThemCurrent)
{
    DRiffBay& songLayers = AddRiff(kSongLayersRiffName, true);
    AddRiff("riff1");
    const auto& panel = View<DPanelView>("rifflistview.songlayers");
    // Adding riff1 made it current, so the song layers' panel shows backdrop 1 until the click.
    EXPECT_EQ(panel.BackdropIndex(), 1);

    Click(panel.WindowFrame().Origin() + DPoint{1, 1});
    EXPECT_EQ(mSwitcher.GetCurrentRiff(), &songLayers);
    EXPECT_EQ(panel.BackdropIndex(), 2);
}

} // namespace
} // namespace marrowfen::test
