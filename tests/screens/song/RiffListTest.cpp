/*
 * Tests the grid of bricks that shows a song's riffs: where a riff is placed, how the grid grows
 * and scrolls, and what clicks, drags, menus and dropped layers ask for. Riffs are added through
 * the switcher, and the list places them once the messages have settled. Requests such as copying
 * or creating a riff leave as commands, which the tests read from the rig's record, while the
 * brick concerned shows that it is loading. The last test puts a bridge and a local server behind
 * the list to cover a shared song.
 */
#include "collaboration/DRiffBridge.h"
#include "screens/ScreensMessages.h"
#include "screens/song/DRiffBrickView.h"
#include "screens/song/DRiffListView.h"
#include "support/network/StandInServer.h"
#include "support/screens/ScreensFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

class RiffList : public ScreensFixture {
protected:
    // The brick must exist: a column or row outside the present grid is not checked for.
    DRiffBrickView& Brick(size_t column, size_t row) const { return *mList.BrickAt(column, row); }
    DPoint Cell(size_t column, size_t row) const { return Brick(column, row).WindowFrame().Center(); }

    // The place is set before the riff is posted, since the list reads it when the riff arrives.
    DRiffBay& AddRiffAt(const std::string& name, int64_t column, int64_t row)
    {
        const std::shared_ptr<DRiffBay> riff = mRig.MakeRiff(name);
        riff->SetListColumnRow(column, row);
        mSwitcher.PostAddRiff(riff, nullptr);
        Settle();
        return *riff;
    }

    // Starts the drag directly with a layer's message, so no layer panel is needed as its source.
    // The length is up to the caller and need not match the layer at the path.
    void DropLayer(DPoint point, const std::string& path, int64_t riffLength)
    {
        mWindow->BeginDrag(point, nullptr, 1, {},
                           MakeMessage(kMsgLayerDrag, {{"path", path}, {kKeyRiffLengthInSamples, riffLength}}));
        Mouse(kMsgMouseUp, point);
    }

    DRiffListView& mList = View<DRiffListView>("rifflistview.RiffList");
};

TEST_F(RiffList, ARiffWhosePlaceIsTakenOrImpossibleGetsTheFirstEmptyBrick)
{
    // The first place is free, the second is taken, and the rest lie outside the grid. Each riff
    // therefore ends up in the next empty brick of row 0, and that place is written back to the
    // riff in place of the stored one.
    const std::pair<int64_t, int64_t> places[] = {{0, 0}, {0, 0}, {6, 0}, {-1, 1}, {2, -1}, {2, INT64_MAX}};
    size_t column = 0;
    for (const auto& [storedColumn, storedRow] : places) {
        DRiffBay& riff = AddRiffAt("riff" + std::to_string(column + 1), storedColumn, storedRow);
        EXPECT_EQ(Brick(column, 0).Riff(), &riff) << column;
        EXPECT_EQ(riff.GetListColumn(), static_cast<int64_t>(column));
        EXPECT_EQ(riff.GetListRow(), 0);
        EXPECT_TRUE(riff.GetColor() == Brick(column, 0).Background().color);
        ++column;
    }
    EXPECT_FALSE(Brick(0, 0).Background().color == Brick(1, 0).Background().color);

    // An impossible place given to a riff that is already shown must not empty its brick, nor make
    // the grid grow to a billion rows.
    Brick(0, 0).Riff()->SetListColumnRow(99, 1'000'000'000);
    Settle();
    EXPECT_NE(Brick(0, 0).Riff(), nullptr);
    EXPECT_EQ(mList.RowCount(), DRiffListView::kMinimumRows);
}

TEST_F(RiffList, GrowsToAFarRiffAndShrinksWhenItComesBack)
{
    DRiffBay& riff = AddRiffAt("riff1", 2, 7);
    // Row 7 is the eighth row, and one empty row is kept below it.
    EXPECT_EQ(mList.RowCount(), 9u);
    EXPECT_TRUE(mList.WindowFrame().Contains(Cell(2, 7)));

    riff.SetListPosition(1, 0);
    Settle();
    EXPECT_EQ(mList.RowCount(), 3u);
    EXPECT_TRUE(Brick(1, 0).IsHighlighted());
    EXPECT_FLOAT_EQ(mList.Bounds().y, 0);
}

TEST_F(RiffList, AClickSelectsAndADragMovesButNeverSwaps)
{
    DRiffBay& first = AddRiff("riff1");
    DRiffBay& second = AddRiff("riff2");
    // The target brick is taken, so both riffs stay where they are.
    Drag(Cell(0, 0), Cell(1, 0));
    EXPECT_EQ(Brick(1, 0).Riff(), &second);
    Drag(Cell(0, 0), Cell(4, 1));
    EXPECT_EQ(Brick(4, 1).Riff(), &first);
    EXPECT_EQ(Brick(0, 0).Riff(), nullptr);
    // The drag moved the first riff without selecting it; the click below does that.
    EXPECT_EQ(mSwitcher.GetCurrentRiff(), &second);

    Click(Cell(4, 1));
    EXPECT_EQ(mSwitcher.GetCurrentRiff(), &first);
    EXPECT_TRUE(Brick(4, 1).IsHighlighted());
    EXPECT_FALSE(Brick(1, 0).IsHighlighted());

    first.SetTitle("Chorus");
    mSwitcher.PostRemoveRiff(&second, kLocalOrigin);
    Settle();
    EXPECT_EQ(Brick(4, 1).ShownName(), "Chorus");
    first.SetTitle("WWWWWWWWWWWWW");
    Settle();
    // Thirteen wide letters do not fit, so the name is cut to between 2 and 12 of them and three
    // dots.
    EXPECT_THAT(Brick(4, 1).ShownName(), testing::MatchesRegex("W{2,12}\\.\\.\\.")) << "the longest title does not fit";
    KeepScreenshot("brick-title");
    EXPECT_EQ(Brick(1, 0).Riff(), nullptr);
    EXPECT_EQ(Brick(1, 0).ShownName(), "");

    // The riff of song layers becomes the current one but gets no brick, so no highlight may
    // remain on the old one.
    mSwitcher.PostSelectRiff(&AddRiff(kSongLayersRiffName, /*songLayers=*/true));
    Settle();
    EXPECT_FALSE(Brick(4, 1).IsHighlighted());
    EXPECT_EQ(Brick(0, 0).Riff(), nullptr);
}

TEST_F(RiffList, ScrollsWhileABrickIsHeldJustBelowIt)
{
    // A riff in row 7 makes the grid taller than its view, without which there would be nothing to
    // scroll.
    AddRiffAt("riff1", 0, 7);
    AddRiffAt("riff2", 0, 0);
    const DPoint below{Cell(0, 0).x, mList.WindowFrame().Bottom() + 1};
    Mouse(kMsgMouseDown, Cell(0, 0));
    Mouse(kMsgMouseMoved, Cell(1, 0));
    Mouse(kMsgMouseMoved, below);
    // The mouse does not move any more, so the list has to go on scrolling by itself while the
    // button is down.
    EXPECT_TRUE(PumpUntil([&] { return mList.Bounds().y > 5; }));

    Mouse(kMsgMouseUp, below);
    const float stoppedAt = mList.Bounds().y;
    PumpTicks(3);
    EXPECT_EQ(mList.Bounds().y, stoppedAt);
}

TEST_F(RiffList, ACopyingDragAsksForARiffInThatCell)
{
    DRiffBay& riff = AddRiff("riff1");
    // A drag with the secondary button copies. The list does not make the riff itself: it sends a
    // command with the source, the target brick and its cell, and marks that brick as loading.
    Drag(Cell(0, 0), Cell(3, 1), kSecondaryButton);

    const DMessagePtr command = mRig.AppMessages().Last(kMsgCommand);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->StringOr(kKeyCommandValue), kCmdCopyRiff);
    EXPECT_EQ(command->GetNode(kKeyRiff), &riff);
    EXPECT_EQ(command->GetNode(kKeyBrickView), &Brick(3, 1));
    EXPECT_EQ(command->FindInt64(kKeyListColumn), 3);
    EXPECT_EQ(command->FindInt64(kKeyListRow), 1);
    EXPECT_TRUE(Brick(3, 1).IsLoading());
    KeepScreenshot("riff-list-loading");

    // A general clear also ends the loading state of a brick whose riff has not come.
    mList.Handle(MakeMessage(kMsgValueChanged, {{kKeyClearAll, kKeyClearAll}}));
    EXPECT_FALSE(Brick(3, 1).IsLoading());
}

TEST_F(RiffList, TheMenuActsOnItsOwnRiff)
{
    DRiffBay& first = AddRiff("riff1");
    AddRiff("riff2");
    // The menu is worked by key presses, so the window should be active before it opens.
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    const Meanwhile user([&] {
        ASSERT_TRUE(PumpUntilMenus(1));
        mUser.KeepScreenshot("riff-menu");
        // The fourth entry is the one that deletes the riff.
        mUser.Key("Down Down Down Down Return");
    });
    Mouse(kMsgMouseDown, Cell(0, 0), kSecondaryButton);
    Mouse(kMsgMouseUp, Cell(0, 0), kSecondaryButton);

    ASSERT_THAT(Commands(), testing::Contains(kCmdDeleteRiff));
    // The second riff was added last, so a menu that acted on the latest riff instead of its own
    // brick's would fail here.
    EXPECT_EQ(mRig.AppMessages().Last(kMsgCommand)->GetNode(kKeyRiff), &first);
}

TEST_F(RiffList, ALayerMakesANewRiffUnlessItDoesNotFit)
{
    const int64_t length = AddRiff("riff1").GetTransport()->LengthInSamples();
    // Both layers are twice as long as riff1. One is dropped on its brick and one on an empty
    // cell; each must bring up a dialog and send no command for a new riff.
    const std::pair<DPoint, const char*> refused[] = {{Cell(0, 0), ".app.lb.riff2.layer0"},
                                                      {Cell(1, 0), ".app.lb.TAPERIFF.layer0"}};
    for (const auto& [cell, path] : refused) {
        bool wasTold = false;
        const Meanwhile user([&] {
            // Set before Return closes the dialog, so the value is ready when DropLayer() comes
            // back.
            wasTold = PumpUntilDialog() != nullptr;
            mUser.Key("Return");
        });
        DropLayer(cell, path, 2 * length);
        EXPECT_TRUE(wasTold) << path;
    }
    EXPECT_THAT(Commands(), testing::Not(testing::Contains(kCmdNewRiff)));

    DropLayer(Cell(1, 0), ".app.lb.riff1.layer0", length);
    ASSERT_THAT(Commands(), testing::Contains(kCmdNewRiff));
    const DMessagePtr command = mRig.AppMessages().Last(kMsgCommand);
    EXPECT_TRUE(command->Has(kKeyCopyLayer));
    EXPECT_EQ(command->StringOr("path"), ".app.lb.riff1.layer0");
    EXPECT_TRUE(Brick(1, 0).IsLoading());
    // The loading mark goes when a riff arrives in that cell.
    AddRiffAt("riff2", 1, 0);
    EXPECT_FALSE(Brick(1, 0).IsLoading());
}

TEST_F(RiffList, InASharedSongHoldsRiffsBackAndProtectsThoseOfOthers)
{
    // Declared before the bridge so that it is destroyed after it, and the bridge has its server
    // for as long as it lives.
    StandInServer server;
    DRiffBridge bridge(&mRig.App(), mSwitcher, nullptr, nullptr);
    bridge.Run();
    ASSERT_EQ(bridge.Connect("127.0.0.1", server.Port()), 0);
    // The list must observe the bridge before the sync begins, or it would not know to hold the
    // riffs back.
    bridge.AddObserver(&mList);

    bridge.BeginSync("song", "Song");
    DRiffBay& first = AddRiffAt("riff1", 0, 0);
    DRiffBay& last = AddRiffAt("riff2", 1, 0);
    // Added and removed within the sync, so it must leave no brick behind when the sync ends.
    mSwitcher.PostRemoveRiff(&AddRiffAt("riff3", 2, 0), kLocalOrigin);
    first.SetCreator("somebody else");
    last.SetCreator(bridge.UserName());
    Settle();
    EXPECT_EQ(Brick(0, 0).Riff(), nullptr);

    bridge.EndSync();
    Settle();
    EXPECT_EQ(Brick(0, 0).Riff(), &first);
    EXPECT_EQ(Brick(1, 0).Riff(), &last);
    EXPECT_EQ(Brick(2, 0).Riff(), nullptr);
    EXPECT_EQ(mSwitcher.GetCurrentRiff(), &last);

    // The riff in column 0 belongs to another user, so its menu ends before the entry for
    // deleting; the user's own riff in column 1 has it.
    for (const size_t column : {0, 1}) {
        std::vector<std::string> menu;
        Brick(column, 0).FindNode<DControlStringNode>("menuselection")->GetChoices(menu);
        EXPECT_EQ(menu.back(), column == 0 ? "Export Riff" : "Delete Riff");
    }
}

} // namespace
} // namespace marrowfen::test
