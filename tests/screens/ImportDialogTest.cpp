/*
 * Checks that the import dialog lists song names by consecutive number and returns the index of
 * the one chosen.
 */
#include "screens/dialogs/DiOSDeviceImportDialog.h"
#include "support/windowing/MainLoopHelpers.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

TEST(MobileImportDialog, ListsTheSongsUpToTheFirstGapAndAnswersWithTheChosenOne)
{
    UseTestDisplay();
    DiOSDeviceImportDialog dialog(
        MakeMessage(kMsgData, {{"song_name_0", "A"}, {"song_name_1", "B"}, {"song_name_3", "D"}}));
    // ShowBlocking returns only when the dialog closes, so the user's part has to be set up before
    // it. There is no song_name_2, which ends the list before D.
    const Meanwhile user([&] {
        ASSERT_TRUE(PumpUntilDialog());
        EXPECT_EQ(dialog.GetText(dialog.kDeviceTitle), "Untitled");
        EXPECT_THAT(dialog.GetItems(dialog.kSongChoice), testing::ElementsAre("A", "B"));
        dialog.SetValue(dialog.kSongChoice, 1);
        ClickButton(kButtonOK);
    });
    dialog.ShowBlocking(nullptr);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(dialog.SongIndex(), 1);
}

} // namespace
} // namespace marrowfen::test
