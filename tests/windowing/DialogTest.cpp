/*
 * Drives the message, mix, form and file dialogs with simulated keys and clicks, and checks the
 * answers they give back. In the usual path Answer starts a background job that blocks on a
 * dialog, while the test's own thread pumps events until the dialog is up, plays the user and
 * pumps on until the job has finished. Results are read after that, when the job no longer writes
 * them. Where the test's thread is itself blocked inside a dialog, a Meanwhile object plays the
 * user instead. FileDialog adds a scratch folder of files to the same scheme.
 */
#include "foundation/ScopeGuard.h"
#include "foundation/files/DPreferences.h"
#include "support/TestEnvironment.h"
#include "support/windowing/ApplicationFixture.h"
#include "windowing/dialogs/DFileChooser.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMessageDialog.h"
#include "windowing/dialogs/DMixDialog.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using enum DDialogResult;

// Fixture whose helpers play the user. A blocked job depends on the test's thread to keep pumping
// events, so a helper that waits does so by pumping.
class Dialog : public ApplicationFixture {
protected:
    /// Has a job ask, and the user answer once the dialog is up.
    void Answer(const std::string& picture, std::function<void()> ask, const std::function<void(DGenericDialog&)>& user)
    {
        // The job starts first and blocks in its question while this thread goes on. Callers pass
        // lambdas that capture their locals by reference, which works because Answer waits for the
        // job to finish before it returns.
        const BackgroundJob job(std::move(ask));
        DGenericDialog* dialog = PumpUntilDialog();
        // ASSERT_TRUE leaves just this function, so after a failure here the caller still goes on
        // to its own checks.
        ASSERT_TRUE(dialog);
        Keep(picture);
        user(*dialog);
        ASSERT_TRUE(job.PumpUntilFinished());
    }

    void Keep(const std::string& picture)
    {
        // A dialog has to be up, because Frontmost() is null when there is none and is
        // dereferenced here unchecked. The negative inset widens the picture by 24 on each side,
        // so the dialog's surroundings are in it too.
        mUser.KeepScreenshot(picture, DGenericDialog::Frontmost()->GetBounds().Inset(-24, -24));
    }

    // The offset counts from the control's top left corner: with the default, a control at (100,
    // 200) is clicked at (108, 212). Callers pass a larger y to reach a lower row of a list or a
    // group of choices.
    void ClickControl(const DGenericDialog& dialog, int number, DPoint offset = {8, 12})
    {
        mUser.Click(dialog.GetControlBounds(number).Origin() + offset);
    }
};

TEST_F(Dialog, OnlyTheAffirmativeButtonCountsAsYes)
{
    using enum DMessageType;
    // Escape means No in a box without a Cancel button and Cancel in one that has it, while
    // closing the YesNo box with alt+F4 gives Cancel. The space ahead of Escape must not count as
    // a Yes. Keys are separated by blanks and pressed in order.
    const struct {
        DMessageType type;
        const char* keys;
        DDialogResult result;
    } cases[] = {
        {Error, "Return", Yes},    {Error, "Escape", Cancel},       {YesNo, "space Escape", No},
        {YesNo, "alt+F4", Cancel}, {YesNoCancel, "Escape", Cancel}, {YesNoCancel, "Tab Tab Return", No},
    };
    for (const auto& row : cases) {
        // The run of 70 letters has no blank at which a line could be broken, and the accent and
        // the quotation marks put more than plain letters through the text layout.
        DMessageDialog box(row.type, "Title",
                           "The song \"Café\" could not be saved to /home/someone/" + std::string(70, 'w') +
                               "/song.fgs.\n\nWould you like to try again?");
        Answer(
            "message", [&] { box.ShowBlocking(mWindow.get()); }, [&](auto&) { mUser.Key(row.keys); });
        EXPECT_EQ(box.Result(), row.result) << row.keys;
    }
}

// A server's notice may be of any length, and its text must neither push the buttons off the screen nor cover them.
TEST_F(Dialog, AVeryLongTextLeavesTheButtonsOnTheScreenToBeClicked)
{
    // The sentence has 50 characters, so the loop stops after 100 rounds with exactly 5000.
    std::string notice;
    while (notice.size() < 5000)
        notice += "A new version is ready, with more amps and drums. ";
    DMessageDialog box(DMessageType::YesNo, "Notice", notice);
    Answer(
        "long-message", [&] { box.ShowBlocking(mWindow.get()); },
        [&](DGenericDialog& dialog) {
            // The far edges are compared with <=, so a rectangle that touches the outer one's edge
            // from inside still counts as held.
            const auto holds = [](const DRect& outer, const DRect& inner) {
                return outer.Contains(inner.Origin()) && inner.Right() <= outer.Right() &&
                       inner.Bottom() <= outer.Bottom();
            };
            const DRect yes = dialog.GetButtonBounds(kButtonYes);
            EXPECT_TRUE(holds({0, 0, 1280, 900}, dialog.GetBounds())) << "the dialog is larger than the screen";
            EXPECT_TRUE(holds(dialog.GetBounds(), yes));
            // The text may end exactly where the button begins, but must not reach below its top
            // edge.
            EXPECT_LE(dialog.GetControlBounds(DMessageDialog::kContents).Bottom(), yes.y);
            ClickButton(kButtonYes);
        });
    EXPECT_EQ(box.Result(), Yes);
}

TEST_F(Dialog, TheMainThreadIsAnsweredTooAndItsWindowTakesNoInputMeanwhile)
{
    DMixDialog mix;
    // Has to exist before ShowBlocking is called below, since that call keeps this thread until
    // the dialog is answered and nothing after it could play the user.
    const Meanwhile user([&] {
        ASSERT_TRUE(PumpUntilDialog());
        Keep("mix");
        // This click is aimed at the window behind the dialog. The ticks give a menu time to open;
        // without them a count of zero would prove nothing.
        mUser.Click(At({2, -1}));
        PumpTicks(4);
        EXPECT_EQ(mUser.OpenMenuCount(), 0);
        // The y of 62 instead of the usual 12 reaches a lower choice in the group, the one that
        // the check below expects as OggHighQuality.
        ClickControl(mix, DMixDialog::kFormatChoice, {8, 62});
        ClickButton(kButtonOK);
    });
    mix.ShowBlocking(mWindow.get());
    EXPECT_EQ(mix.Result(), Yes);
    EXPECT_EQ(mix.Format(), DMixFormat::OggHighQuality);

    // The keyboard comes back to the window without a click.
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    mUser.Key("ctrl+n");
    EXPECT_TRUE(PumpUntil([&] { return !mApp.commands.empty(); }));
}

TEST_F(Dialog, AYesWithTheBoxTickedStandsForGood)
{
    DPreferences::Create();
    // The guard destroys the preferences on every way out of the test, so the answer stored here
    // does not reach a later one.
    const ScopeGuard destroy([] { DPreferences::Destroy(); });
    // No has to come first. A stored Yes keeps the box from appearing again, and Answer would then
    // wait for a dialog that does not come.
    for (const DCommandId button : {kButtonNo, kButtonYes}) {
        DMessageDialog box(DMessageType::Suppressible, "DeleteLayer", "Delete this layer?");
        Answer(
            "suppressible", [&] { box.ShowBlocking(mWindow.get()); },
            [&](auto& dialog) {
                ClickControl(dialog, DMessageDialog::kDontShowBox);
                ClickButton(button);
            });
        // The key is "DontShow" followed by the box's title. A missing entry reads as 0, so after
        // No the value must be 0 or absent, and after Yes it must be 1.
        EXPECT_EQ(DPreferences::Instance()->GetUserSettings()->Int64Or("DontShowDeleteLayer", 0), button == kButtonYes);
    }
    DMessageDialog again(DMessageType::Suppressible, "DeleteLayer", "Delete this layer?");
    // Nobody is there to answer this one. It has to return at once with the stored Yes; if the
    // dialog came up, the test would be stuck in this call.
    again.ShowBlocking(mWindow.get());
    EXPECT_EQ(again.Result(), Yes);
}

TEST_F(Dialog, EveryKindOfControlIsFilledUsedAndReadBack)
{
    struct Form : DGenericDialog {
        using DGenericDialog::DGenericDialog;
        // Keeps the commands in the order of their arrival, so that the test can wait for the
        // latest and search the rest.
        void HandleCommand(DCommandId command) override { commands.push_back(command); }
        std::vector<DCommandId> commands;
    };
    using enum DControlKind;
    // The numbers are the handles by which the test reads and changes controls. The two buttons
    // without a number are reached by their commands instead.
    Form form({.title = "Form",
               .controls = {
                   {.kind = EditField, .number = 1, .caption = "Title"},
                   {.kind = MaskedField, .number = 2, .caption = "Password"},
                   {.kind = CheckBox, .number = 3, .text = "Make it public", .command = CommandId("chck")},
                   {.kind = PopUp, .number = 4, .caption = "Licence", .command = CommandId("popu"), .items = {"-"}},
                   {.kind = RadioGroup, .number = 5, .caption = "Samples", .items = {"16-bit", "32-bit"}},
                   {.kind = Text, .number = 6, .caption = "Latency", .text = "256 samples"},
                   {.kind = InlineButton, .text = "Choose Folder...", .command = CommandId("fold")},
                   {.kind = ScrollingText, .number = 7, .lines = 3},
                   {.kind = List, .number = 8, .items = {"Verse", "Chorus", "Bridge", "Solo"}, .lines = 3},
                   {.kind = Button, .text = "Decline", .command = kButtonNot},
                   {.kind = DefaultButton, .number = 9, .text = "Publish", .command = kButtonOK},
               }});
    form.ShowSheet(mWindow.get());
    form.SetText(1, "");
    // Menu items count from 1, so this takes out the "-" that the menu was created with. Nothing
    // is chosen afterwards, which GetValue reports as 0 below.
    form.RemoveMenuItem(4, 1);
    for (const char* licence : {"All rights", "", "Public domain"})
        form.AddMenuItem(4, licence);
    form.SetText(7, "One\nTwo\nThree\nFour\nFive");
    // Has to happen before the typing below, which contains a Return: with the default button
    // enabled, that Return would publish the form halfway through.
    form.DisableControl(9);
    ASSERT_TRUE(PumpUntilDialog());
    EXPECT_EQ(form.GetValue(4), 0);

    // The first field drops the quotation marks and keeps "My song". The tab leads to the
    // password, the Return meets the disabled default button, and the next tab, blank and tab tick
    // the box and move on to the menu. The Down keys that follow choose in the menu and then in
    // the radio group.
    mUser.Type("My \"song\"\tsecret\n\t \t");
    mUser.Key("Down Down Tab Down");
    // The radio group is the last control the keys change, so once it reads 2 the earlier keys
    // have been handled as well.
    ASSERT_TRUE(PumpUntil([&] { return form.GetValue(5) == 2; }));
    // At 40 below the list's top the click lands in the second row, "Chorus".
    ClickControl(form, 8, {20, 40});
    ClickButton(CommandId("fold"));
    ASSERT_TRUE(PumpUntil([&] { return !form.commands.empty() && form.commands.back() == CommandId("fold"); }));
    PumpTicks(2);
    Keep("form");

    EXPECT_EQ(form.GetText(1), "My song");
    EXPECT_EQ(form.GetText(2), "secret");
    EXPECT_TRUE(form.GetBoolValue(3));
    EXPECT_EQ(form.GetValue(4), 2);
    EXPECT_EQ(form.GetText(8), "Chorus");
    // No control has the number 99, and asking for its value gives -1 instead of failing.
    EXPECT_EQ(form.GetValue(99), -1);
    // A superset is enough here: the order does not matter, and other commands may have been
    // recorded too.
    EXPECT_THAT(form.commands, testing::IsSupersetOf({CommandId("chck"), CommandId("popu")}));

    // Escape stands for the button that carries kButtonNot, so the form both closes and reports
    // that command.
    mUser.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return !form.IsOpen(); }));
    EXPECT_EQ(form.commands.back(), kButtonNot);
}

TEST_F(Dialog, AJobIsReleasedWhenItsDialogFails)
{
    struct Failing : DMixDialog {
        void Show() override { throw DException("cannot show"); }
    } failing;
    // Without a window the exception reaches the job itself. With one, ShowBlocking has to return
    // although Show throws, leaving Cancel as the result and a single error with the application.
    // A job left waiting would make the check below fail.
    const BackgroundJob job([&] {
        EXPECT_THROW(failing.ShowBlocking(nullptr), DException);
        failing.ShowBlocking(mWindow.get());
    });
    ASSERT_TRUE(job.PumpUntilFinished());
    EXPECT_EQ(failing.Result(), Cancel);
    EXPECT_THAT(mApp.errors, ElementsAre("cannot show"));
}

// A second question over the first would hide what was asked first.
TEST_F(Dialog, AJobsQuestionWaitsForTheOneThatIsUpToBeAnswered)
{
    // The inner lambda copies the question, because it runs on a job after this outer call has
    // returned and a reference to the parameter would then dangle.
    const auto ask = [&](const char* question) {
        return [this, question] { DMessageDialog(DMessageType::YesNo, "", question).ShowBlocking(mWindow.get()); };
    };
    const BackgroundJob first(ask("First?"));
    DGenericDialog* shown = PumpUntilDialog();
    ASSERT_TRUE(shown);
    const BackgroundJob second(ask("Second?"));
    // The second job must already be blocked in its question before the ticks run. Otherwise the
    // first dialog might still be in front just because the second had not asked yet.
    ASSERT_TRUE(WaitUntil([&] { return second.IsAsleep(); }));
    PumpTicks(3);
    EXPECT_EQ(DGenericDialog::Frontmost(), shown) << "the second came up over the first";

    shown->SendCommand(kButtonYes);
    ASSERT_TRUE(first.PumpUntilFinished());
    DGenericDialog* next = PumpUntilDialog();
    ASSERT_TRUE(next);
    // The text tells that this is the second job's dialog and not the first one left standing.
    EXPECT_EQ(next->GetText(DMessageDialog::kContents), "Second?");
    next->SendCommand(kButtonYes);
    EXPECT_TRUE(second.PumpUntilFinished());
}

TEST_F(Dialog, JobsAreReleasedWithoutTheLoopWhenTheWindowOrTheApplicationEnds)
{
    // Asks a second time after the first Cancel, so a question that comes once the window or the
    // application has ended must be turned away as well, without leaving the job blocked.
    const auto askTwice = [&] {
        for (int i = 0; i < 2; ++i) {
            DMessageDialog box(DMessageType::YesNo, "", "Go on?");
            box.ShowBlocking(mWindow.get());
            EXPECT_EQ(box.Result(), Cancel);
        }
    };
    // The lambdas are wrapped by hand because each has a type of its own, while the braced list
    // needs one common type. The window is opened again in each round, as the first ending closes
    // it.
    for (const std::function<void()>& end :
         {std::function<void()>([&] { mWindow->Close(); }), std::function<void()>([&] { mApp.Stop(); })}) {
        mWindow->Open();
        const BackgroundJob shown(askTwice);
        ASSERT_TRUE(PumpUntilDialog());
        // At this point one job waits in a dialog that is up and the other for its turn to show
        // one. The ending has to wake both.
        const BackgroundJob notYetShown(askTwice);
        ASSERT_TRUE(WaitUntil([&] { return notYetShown.IsAsleep(); }));
        end();
        EXPECT_TRUE(WaitUntil([&] { return shown.IsFinished() && notYetShown.IsFinished(); }));
    }
}

TEST_F(Dialog, SaveChangesHasThreeAnswersAndPausesTheBusyState)
{
    for (const auto& answer : {std::pair{kButtonYes, Yes}, {kButtonNo, No}, {kButtonCancel, Cancel}}) {
        // Help is none of the three expected answers, so a result that was not written back cannot
        // pass for a right one.
        DDialogResult result = Help;
        mWindow->SetBusy(true);
        Answer(
            "save-changes", [&] { result = DFileDialog::AskSaveChanges("Save Changes?", "", mApp); },
            [&](auto&) {
                // The busy state is lifted while the question is up and is back once it has been
                // answered, as the check after Answer shows.
                EXPECT_FALSE(mWindow->IsBusy());
                ClickButton(answer.first);
            });
        EXPECT_EQ(result, answer.second);
        EXPECT_TRUE(mWindow->IsBusy());
    }
}

// Runs the file dialogs on a scratch folder that holds a few files and one subfolder.
class FileDialog : public Dialog {
protected:
    FileDialog()
    {
        // The names differ in the ways a filter has to tell apart: other extensions, an extension
        // in capitals, a leading dot and no extension at all. The last one also makes the
        // subfolder Loops. mFolder can be used here because member initialisers run before the
        // constructor's body, although it is declared further down.
        for (const char* name : {"b.rex", "A.rx2", "loop.REX", "take1.fgs", ".hidden.rex", "plain", "Loops/c.rex"})
            WriteFile(mFolder + "/" + name, "x");
    }

    // The job writes mPath, which holds the chosen path, or an empty string after a cancel, by the
    // time Save returns.
    void Save(const std::function<void(DGenericDialog&)>& user)
    {
        Answer(
            "save", [&] { mPath = ShowSaveDialog("Save Song", mFolder + "/Untitled", "*.fgs", "Song", mWindow.get()); },
            user);
    }

    const std::string mFolder = MakeScratchFolder();
    std::string mPath;
};

TEST_F(FileDialog, SavingAddsTheExtensionWhereItIsMissing)
{
    // With ".fgs" the name has 244 characters, still below the 255 bytes that common Linux file
    // systems allow.
    const std::string longName = std::string(240, 'n');
    // An empty line keeps the suggested name. "myfgs" ends in the right letters but has no dot, so
    // it still gets the extension. "Loops" names an existing folder and yet becomes a file name,
    // and a full path replaces the folder that the dialog started in.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/Untitled.fgs"},
        {"take2.fgs", "/take2.fgs"},
        {"myfgs", "/myfgs.fgs"},
        {"Loops", "/Loops.fgs"},
        {mFolder + "/Loops/" + longName, "/Loops/" + longName + ".fgs"},
    };
    for (const auto& [typed, expected] : cases) {
        Save([&, line = typed + "\n"](auto&) { mUser.Type(line); });
        EXPECT_EQ(mPath, mFolder + expected);
    }
    Save([&](auto&) { mUser.Key("Escape"); });
    EXPECT_EQ(mPath, "");
}

TEST_F(FileDialog, SavingAsksAboutTheFileThatWouldBeReplaced)
{
    Save([&](DGenericDialog& chooser) {
        bool asked = false;
        mUser.Type("take1\n");
        // Return alone must not replace the file: it dismisses the question and leads back to the
        // chooser, which the comparison with &chooser confirms.
        const Meanwhile hasty([&] {
            asked = PumpUntilDialog("Replace File?");
            Keep("replace");
            mUser.Key("Return");
        });
        ASSERT_TRUE(PumpUntil([&] { return asked; }));
        ASSERT_EQ(PumpUntilDialog(), &chooser);

        // The chooser still holds the typed name, so another Return brings up the same question,
        // which this time gets a click on Yes.
        mUser.Key("Return");
        const Meanwhile deliberate([&] {
            PumpUntilDialog("Replace File?");
            ClickButton(kButtonYes);
        });
        EXPECT_TRUE(PumpUntil([&] { return !DGenericDialog::Frontmost(); }));
    });
    EXPECT_EQ(mPath, mFolder + "/take1.fgs");
}

TEST_F(FileDialog, AnExportGoesIntoAFolderOfBeforeOnceReplacingItIsConfirmed)
{
    // The empty pattern means that no extension is added, so "Loops" stays as typed and meets the
    // folder of that name, which brings up the question about replacing it.
    const auto exportTo = [&](const std::string& name, const std::function<void()>& answer) {
        Answer(
            "export",
            [&] { mPath = ShowSaveDialog("Export Current Riff", mFolder, "", "New Export Folder", mWindow.get()); },
            [&](auto&) {
                mUser.Type(name + "\n");
                const Meanwhile question([&] {
                    PumpUntilDialog("Replace File?");
                    answer();
                });
                EXPECT_TRUE(PumpUntil([&] { return !DGenericDialog::Frontmost(); }));
            });
    };
    exportTo("Loops", [&] { ClickButton(kButtonYes); });
    EXPECT_EQ(mPath, mFolder + "/Loops");
}

TEST_F(FileDialog, OpeningShowsFoldersAndMatchingFiles)
{
    const auto open = [&] {
        mPath = ShowOpenDialog("Select a rex file", mFolder, "*.rx2;*.rex", "Rex File", mWindow.get());
    };
    Answer("open", open, [&](DGenericDialog& chooser) {
        // The folder comes first, with a slash. ".hidden.rex" is left out, and so is "loop.REX",
        // because the patterns are matched with regard to case.
        EXPECT_THAT(chooser.GetItems(DFileChooser::kEntries), ElementsAre("Loops/", "A.rx2", "b.rex"));
        // Naming a file that does not exist leaves the dialog open with a complaint, so the test
        // can go on in the same chooser.
        mUser.Type("gone.rex\n");
        ASSERT_TRUE(PumpUntil([&] { return !chooser.GetText(DFileChooser::kComplaint).empty(); }));

        // This point lies in the first row, which holds "Loops/" now and "c.rex" once that folder
        // has been entered. The second double click, 40 further right, is still in that row.
        const DPoint firstRow = chooser.GetControlBounds(DFileChooser::kEntries).Origin() + DPoint{30, 14};
        mUser.DoubleClick(firstRow);
        ASSERT_TRUE(PumpUntil([&] { return chooser.GetText(DFileChooser::kPlaces) == mFolder + "/Loops"; }));
        mUser.DoubleClick(firstRow + DPoint{40, 0});
    });
    EXPECT_EQ(mPath, mFolder + "/Loops/c.rex");
}

TEST_F(FileDialog, AFolderCanBeMadeAndChosen)
{
    bool chosen = false;
    const auto choose = [&] {
        // The starting folder does not exist. The chooser falls back to the one above it, which is
        // why the new folder turns up directly in mFolder.
        chosen = DFileDialog::ChooseFolder("Select Record Path", mFolder + "/gone/", mPath, mWindow.get());
    };
    Answer("folder", choose, [&](DGenericDialog& chooser) {
        ClickButton(CommandId("nfld"));
        const Meanwhile naming([&] {
            PumpUntilDialog("New Folder");
            Keep("new-folder");
            mUser.Type("Takes\n");
        });
        ASSERT_TRUE(PumpUntil([&] { return chooser.GetText(DFileChooser::kPlaces) == mFolder + "/Takes"; }));
        ClickButton(CommandId("acpt"));
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(mPath, mFolder + "/Takes");

    // Closing the window counts as a refusal, and it also clears the path that the first round
    // left in mPath.
    Answer("folder", choose, [&](auto&) { mUser.CloseActiveWindow(); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(mPath, "");
}

} // namespace
} // namespace marrowfen::test
