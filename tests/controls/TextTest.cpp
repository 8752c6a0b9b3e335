/*
 * Covers the controls that show or edit text: line breaking, the notes field, a text link and
 * labels with a menu. Edited notes stay in the view until a click elsewhere or a change of target
 * hands them to their node. Labels go the other way, following their node and writing back only
 * what is chosen from the menu. Menu tests queue the user's keys first and then click, because the
 * keys are needed while the menu is open.
 */
#include "controls/ControlsMessages.h"
#include "controls/DControlCreator.h"
#include "controls/DNestedPopupLabel.h"
#include "controls/DTextButton.h"
#include "controls/DTextControl.h"
#include "controls/DTextView.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"
#include "support/foundation/MessageRecorder.h"
#include "support/windowing/MainLoopHelpers.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

constexpr DPoint kBelowEverything{5, 28};

class Text : public PanelFixture {
protected:
    // The node called notes must be added before this, so that the control finds it when the panel
    // is shown.
    DTextView& ShowNotes()
    {
        MakePanel({{"Notes", {20, 20, 150, 100}}})
            .AddCustomControl("Notes", "notes", DPanelControlCreator<DTextControl>());
        ShowPanel();
        return *Control<DTextControl>("Notes").TextView();
    }

    std::vector<std::string> Wrapped(const std::string& text, const std::string& widthOf)
    {
        // Measures a sample in the default font, so the expected breaks do not depend on the size
        // of the letters. The extra 0.01 keeps a line that fits exactly from being lost to
        // rounding.
        const float width = mWindow->GetGraphicsContext()->StringWidth(widthOf, DTextView("model", {}).Font());
        auto* view = mWindow->AddView(std::make_unique<DTextView>("text", DRect{0, 0, width + 0.01f, 20}));
        view->SetText(text);
        return view->Lines();
    }
};

TEST_F(Text, LinesBreakAtParagraphsThenWordsThenCharacters)
{
    EXPECT_THAT(Wrapped("", "a"), ElementsAre("\r"));
    // Both kinds of line end become a carriage return, and one at the very end opens another,
    // empty line. Lines broken only for width carry no return.
    EXPECT_THAT(Wrapped("a\nb\r", "aaa"), ElementsAre("a\r", "b\r", "\r"));
    EXPECT_THAT(Wrapped("hello world", "hello wor"), ElementsAre("hello ", "world\r"));
    // A word too long for the line is split between characters, not between the two bytes of an é.
    EXPECT_THAT(Wrapped("a ééééééé", "ééé"), ElementsAre("a ", "ééé", "ééé", "é\r"));
    // Nothing fits into this width, yet a line still takes one character, so the breaking comes to
    // an end.
    EXPECT_THAT(Wrapped("ab", ""), ElementsAre("a", "b\r"));
}

TEST_F(Text, NotesReachTheirNodeOnlyWhenAClickElsewhereEndsTheEditing)
{
    auto& notes = AddNode<DControlStringNode>("notes", "café");
    ShowNotes();
    // Throws away what was recorded while the panel was being set up.
    notes.TakeCodes();

    Click(Centre("Notes"));
    // Backspace and e turn café into cafe. The quote, the slash and the final newline leave no
    // trace, and three \x1c bring the caret back before bar, where "a " goes in. The literal is
    // split because the a would otherwise be read as another digit of \x1e.
    Type("\be \"/bar\x1c\x1c\x1c\x1e"
         "a \x1d\n");
    EXPECT_EQ(notes.GetValue(), "café");
    Click(kBelowEverything);
    EXPECT_EQ(notes.GetValue(), "cafe a bar");
    EXPECT_THAT(notes.TakeCodes(), ElementsAre(kMsgUserChangeEnded));
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);

    Control<DTextControl>("Notes").SetEditable(false);
    Click(Centre("Notes"));
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
}

TEST_F(Text, FullNotesRefuseASeventhLineButCanAlwaysBeShortened)
{
    auto& notes = AddNode<DStringNode>("notes", "");
    DTextView& view = ShowNotes();
    Click(Centre("Notes"));
    Type("1\r2\r3\r4\r5\r6\r7");
    // The sixth Return would open a seventh line and is refused, so the 7 lands behind the 6.
    EXPECT_EQ(view.Text(), "1\r2\r3\r4\r5\r67");

    notes.SetValue("1\n2\n3\n4\n5\n6\n7\n8");
    Settle();
    // With eight lines the first x is refused. Four backspaces then remove 8, a return, 7 and a
    // return, leaving six lines, and the last x is accepted.
    Type("x\b\b\b\bx");
    EXPECT_EQ(view.Text(), "1\r2\r3\r4\r5\r6x");
}

TEST_F(Text, NotesBeingTypedStayWithTheirOwnNodeWhenTheControlIsRetargeted)
{
    auto& notes = AddNode<DStringNode>("notes", "");
    auto& others = AddNode<DStringNode>("others", "chorus");
    DTextView& view = ShowNotes();
    Click(Centre("Notes"));
    Type("verse");
    // The change of target ends the editing: verse goes to the old node, and what is typed
    // afterwards goes nowhere.
    Control("Notes").SetTarget(&others);
    Type("lost");
    Click(kBelowEverything);

    EXPECT_EQ(notes.Value(), "verse");
    EXPECT_EQ(others.Value(), "chorus");
    EXPECT_EQ(view.Text(), "chorus");
}

TEST_F(Text, ALinkActsOnlyWhenPressedAndReleasedOnItsText)
{
    auto& receiver = AddNode<MessageRecorder>("receiver");
    auto* link = mWindow->AddView(std::make_unique<DTextButton>("link", DRect{0, 0, 30, 4}, "More", "more"));
    link->Font().SetSize(3);
    link->SetAlignment(DTextButton::kAlignRight);
    link->SetTarget(&receiver);
    ColorAt({});
    // The text is aligned to the right of a link 30 units wide, so the left end belongs to the
    // view but not to the text.
    constexpr DPoint kOnText{28, 1}, kBesideText{2, 1};

    Click(kBesideText);
    Press(kOnText);
    // Leaving the text gives up the press for good; coming back before the release does not revive
    // it.
    Move(kBesideText);
    Move(kOnText);
    Release(kOnText);
    EXPECT_THAT(receiver.Commands(), ElementsAre());

    Click(kOnText);
    link->SetInactive(true);
    Click(kOnText);
    EXPECT_THAT(receiver.Commands(), ElementsAre("more"));
}

TEST_F(Text, APopupLabelShowsTheLastPieceAndTakesOnlyChoices)
{
    auto& part = AddNode<DControlStringNode>("part", "Rock.Take 1");
    DPanelView& panel =
        MakePanel({{"Nested", {20, 20, 150, 20}}, {"Whole", {20, 50, 150, 20}}, {"Fixed", {20, 80, 150, 20}}});
    panel.AddTextListControl("Nested", "part");
    // The text holds no newline, so this separator leaves it whole.
    panel.AddTextControl("Whole", "part", '\n', true);
    panel.AddTextControl("Fixed", "part", '.', false);
    ShowPanel();
    EXPECT_EQ(Control<DLabel>("Nested").Text(), "Take 1");

    part.SetValue("Jazz.Take 2");
    // An empty value is ignored, and the labels keep what they showed before.
    part.SetValue("");
    Settle();
    EXPECT_EQ(Control<DLabel>("Nested").Text(), "Take 2");
    EXPECT_EQ(Control<DLabel>("Whole").Text(), "Jazz.Take 2");
    // Created with false, this label keeps its first text and does not follow the node.
    EXPECT_EQ(Control<DLabel>("Fixed").Text(), "Rock.Take 1");
    // A plain string node has no choices to offer, so the menu label refuses it.
    EXPECT_THROW(Control("Nested").SetTarget(&AddNode<DStringNode>("plain")), DException);
}

TEST_F(Text, ADrummersMenuAlsoEndsAnEditOfThePartAndMayOutliveItsLabel)
{
    auto& drums = AddNode<DNode>("drumbay");
    auto& drummer = *drums.MakeChild<Watched<DControlStringNode>>("Drummer", "Demo");
    auto& part = *drums.MakeChild<MessageRecorder>("Part");
    drummer.SetChoices({"Demo", "Rock", "*Get More Drums*"});
    MakePanel({{"Session", {20, 20, 150, 20}}}).AddTextControl("Session", "drumbay.Drummer", '.', true);
    ShowPanel();
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    const auto openMenu = [&](const std::function<void()>& whileOpen, const char* keys) {
        const Meanwhile user([&] {
            EXPECT_TRUE(PumpUntilMenus(1));
            whileOpen();
            TestDisplay::Get().Key(keys);
        });
        Click(Centre("Session"));
    };

    // Closing the menu, or asking for more drums, changes nothing.
    for (const char* keys : {"Escape", "Up Return"}) {
        openMenu([] {}, keys);
        EXPECT_THAT(drummer.TakeCodes(), testing::Not(testing::Contains(kMsgUserChangeEnded))) << keys;
        EXPECT_EQ(part.Count(kMsgUserChangeEnded), 0u) << keys;
    }

    openMenu([] {}, "Down Down Return");
    EXPECT_EQ(drummer.GetValue(), "Rock");
    EXPECT_THAT(drummer.TakeCodes(), testing::Contains(kMsgUserChangeEnded));
    // The sibling node Part is told as well, with its own path in the message, as if it had been
    // edited itself.
    ASSERT_EQ(part.Count(kMsgUserChangeEnded), 1u);
    EXPECT_EQ(part.Last(kMsgUserChangeEnded)->StringOr(kKeyControlNode), part.Path());

    // Dropping what RemoveView returns destroys the panel and its label while the menu is still
    // open. The choice made afterwards must not reach Part, and mPanel must not be used from here
    // on.
    openMenu([&] { mWindow->RootView().RemoveView(mPanel); }, "Down Return");
    EXPECT_EQ(part.Count(kMsgUserChangeEnded), 1u);
}

} // namespace
} // namespace marrowfen::test
