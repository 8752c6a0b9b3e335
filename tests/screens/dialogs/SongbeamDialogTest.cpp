/*
 * Runs one dialog object through two sessions with a simulated user: the first publishes, the
 * second closes the window. Meanwhile carries out the user's steps while ShowBlocking() holds the
 * test, so it has to be set up before that call. What was typed in the first session is expected
 * again in the second, as both use the same dialog.
 */
#include "screens/dialogs/DSongbeamDialog.h"
#include "support/windowing/MainLoopHelpers.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using enum DSongbeamDialog::Control;

TEST(SongbeamDialog, PublishesOnlyWithConsentAndKeepsWhatWasTyped)
{
    TestDisplay& display = UseTestDisplay();
    // The licence names are taken by number up to the first one missing: 0 and 1 are listed, 2 is
    // absent, so number 3 is left out.
    DSongbeamDialog dialog(MakeMessage(kMsgData, {{"User", "ada"},
                                                  {"title", "x"},
                                                  {"license_name_0", "Reserved"},
                                                  {"license_name_1", "Shared"},
                                                  {"license_name_3", "After a gap"}}));
    {
        const Meanwhile user([&] {
            ASSERT_TRUE(PumpUntilDialog());
            EXPECT_EQ(dialog.GetText(kTitle), "Untitled Song");
            EXPECT_THAT(dialog.GetItems(kLicence), testing::ElementsAre("Reserved", "Shared"));
            dialog.SetText(kTitle, "");
            dialog.SetText(kArtist, "The Adas");
            dialog.SetValue(kLicence, 1);

            // Return comes before the last letter, and must not have closed the dialog by then.
            display.Click(dialog.GetControlBounds(kPassword).Center());
            display.Type("secre\nt");
            // Waiting also ends when the dialog closes, so a Return that was wrongly accepted
            // shows at the next assertion.
            EXPECT_TRUE(PumpUntil([&] { return !dialog.IsOpen() || dialog.GetText(kPassword) == "secret"; }));
            ASSERT_TRUE(dialog.IsOpen());

            display.Click(dialog.GetControlBounds(kRightsBox).Center());
            EXPECT_TRUE(PumpUntil([&] { return dialog.IsControlEnabled(kPublishButton); }));
            PumpTicks(2);
            display.KeepScreenshot("songbeam-dialog", dialog.GetBounds());
            ClickButton(kButtonOK);
        });
        dialog.ShowBlocking(nullptr);
    }
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(dialog.Password(), "secret");
    // The title field was emptied, yet the result falls back to the default title.
    EXPECT_EQ(dialog.Details().title, "Untitled Song");
    EXPECT_EQ(dialog.Details().destination, 0);

    const Meanwhile user([&] {
        ASSERT_TRUE(PumpUntilDialog());
        EXPECT_EQ(dialog.GetText(kArtist), "The Adas");
        EXPECT_EQ(dialog.GetValue(kLicence), 1);
        dialog.SetText(kGenre, "Polka");
        display.CloseActiveWindow();
    });
    dialog.ShowBlocking(nullptr);
    EXPECT_TRUE(dialog.IsCancelled());
    // Polka was typed into a session that was cancelled, so it must not be taken over.
    EXPECT_EQ(dialog.Details().genre, "Rock");
}

} // namespace
} // namespace marrowfen::test
