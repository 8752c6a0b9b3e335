/*
 * Checks how a text label edits its node: which keys it takes, what commits or drops an edit, and
 * what it shows of a text too long for it. Enter clicks the title and types, and since the click
 * starts an edit that replaces the old text, each case begins afresh. The flags given to
 * ShowLabels choose the behaviour under test, and the artist label serves as the next stop for Tab
 * and as a second target.
 */
#include "controls/DLabel.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

class LabelTest : public PanelFixture {
protected:
    static constexpr DPoint kElsewhere{35, 25};

    DLabel& ShowLabels(int flags, int maxLength = 255)
    {
        DPanelView& panel = MakePanel({{"Title", {0, 0, 100, 24}, 2, "", 4}, {"Artist", {0, 100, 100, 24}}});
        panel.SetLabelFont(DLabel::kAlignLeft, false, "ZiduMedium", 1.2f, {});
        panel.AddLabelWithText("Title", "title", true, flags, "Artist", maxLength);
        panel.AddLabel("Artist", "artist", true, 255);
        ShowPanel();
        return Control<DLabel>("Title");
    }

    void Enter(const std::string& keys)
    {
        Click(Centre("Title"));
        Type(keys);
    }

    Watched<DControlStringNode>& mTitle = AddNode<DControlStringNode>("title", "old");
    Watched<DControlStringNode>& mArtist = AddNode<DControlStringNode>("artist", "");
};

TEST_F(LabelTest, ReplacesItsNodesTextWithWhatIsTyped)
{
    EXPECT_EQ(ShowLabels(0, 6).Text(), "old");
    Enter("new\r");
    EXPECT_THAT(mTitle.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgReadState, kMsgUserChangeEnded));
    // The cases run in order, each on the title the one before left: Return alone and Escape both
    // keep "new". The limit of 6 cuts the digits. In the last, \x1c moves the caret left and \x1d
    // right: "xyz" loses its y, gains Q in its place, and R goes after the z.
    const std::pair<const char*, const char*> cases[] = {{"\r", "new"},
                                                         {"lost\x1b", "new"},
                                                         {"a/\"b@\xe9!\r", "ab!"},
                                                         {"12345678\r", "123456"},
                                                         {"Rh\tyt\t\r", "Rhyt"},
                                                         {"xyz\x1c\bQ\x1d\x1dR\r", "xQzR"}};
    for (const auto& [keys, title] : cases) {
        Enter(keys);
        EXPECT_EQ(mTitle.GetValue(), title);
    }
    Enter("out");
    Click(kElsewhere);
    EXPECT_EQ(mTitle.GetValue(), "out");
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
}

TEST_F(LabelTest, TabCommitsAndMovesOnToTheNextLabel)
{
    ShowLabels(LabelFocusChain);
    // The tab stores "song" and hands the focus on, so "me" lands in the artist label. Without the
    // flag a tab is just dropped.
    Enter("song\tme\r");
    EXPECT_EQ(mTitle.GetValue(), "song");
    EXPECT_EQ(mArtist.GetValue(), "me");
}

TEST_F(LabelTest, ANewTargetEndsTheEditOfTheOldOne)
{
    DLabel& label = ShowLabels(0);
    Enter("half");
    label.SetTarget(&mArtist);
    Type("way\r");
    EXPECT_EQ(mWindow->GetKeyFocus(), nullptr);
    EXPECT_EQ(mArtist.GetValue(), "");
    // The edit is closed but never written: no kMsgReadState stands between the two codes, and
    // "way" reaches neither node.
    EXPECT_THAT(mTitle.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgUserChangeEnded));
}

TEST_F(LabelTest, AnEntryFieldKeepsItsTextAndAClickPlacesTheCaret)
{
    const DLabel& label = ShowLabels(LabelEntryField | LabelKeepEditing | LabelScroll);
    Enter("bc");
    Click(kElsewhere);
    EXPECT_EQ(mTitle.GetValue(), "old");
    // Near the left edge, so the caret goes before "bc"; the click at 9 lies past the text and
    // puts it at the end.
    Click({0.1f, 1});
    Type("a");
    Click({9, 1});
    Type("d");
    EXPECT_EQ(label.ShownText(), "abcd");
    Type(std::string(40, 'm') + "end");
    // The view follows the caret, so the end of the text shows and "abcd" has scrolled out.
    EXPECT_THAT(label.ShownText(), testing::MatchesRegex("m{1,20}end"));
    Type("\r");
    EXPECT_EQ(label.ShownText(), "");
    EXPECT_TRUE(label.IsEditing());
}

TEST_F(LabelTest, CutsALongTextBetweenCharactersAndMasksAPassword)
{
    ShowLabels(LabelPassword);
    Enter("key");
    EXPECT_EQ(Control<DLabel>("Title").ShownText(), "***");
    mArtist.SetValue("éééééééééééééééééééééééééééééééééééééééé");
    Settle();
    // The group holds both bytes of the character, so a cut in the middle of one would not match.
    EXPECT_THAT(Control<DLabel>("Artist").ShownText(), testing::MatchesRegex("(é){5,30}\\.\\.\\."));
}

TEST_F(LabelTest, BoundToADisabledNodeItShowsItsSecondFrameAndIgnoresClicks)
{
    mTitle.SetDisabled(true);
    const DLabel& label = ShowLabels(0);
    Click(Centre("Title"));
    EXPECT_FALSE(label.IsEditing());
    // Close to the right edge at 10, clear of the left-aligned text, so the background's colour is
    // read.
    EXPECT_EQ(ColorAt({9.5f, 1}), FrameColor(1));
}

} // namespace
} // namespace marrowfen::test
