/*
 * Checks when a command button sends its command, what it shows meanwhile, and when it must stay
 * silent. A Receiver node stands at the other end: it records each command's text, and being
 * watched, also the message codes. ShowButton binds the button by path, so the node has to exist
 * before it is called.
 */
#include "controls/DCommandButton.h"
#include "support/controls/PanelFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Receiver : public DNode {
public:
    using DNode::DNode;
    void HandleCommand(const std::string& command, const DMessagePtr&) override { commands.push_back(command); }

    std::vector<std::string> commands;
};

class CommandButtonTest : public PanelFixture {
protected:
    static constexpr DPoint kOnShape{3, 3};
    // Five pixels in from the left edge, within the ten pixel rim that ShowButton gives the mask.
    static constexpr DPoint kOnRim{0.5f, 3};
    static constexpr DPoint kAway{20, 20};

    void ShowButton(const std::string& path, const std::string& command, const std::string& description = "")
    {
        MakePanel({{"Button", {0, 0, 60, 60}, 4, description, 10}}).AddCommandButton("Button", path, command, false);
        ShowPanel();
    }

    Watched<Receiver>& mReceiver = AddNode<Receiver>("receiver");
};

TEST_F(CommandButtonTest, ActsOnAReleaseOverItsShape)
{
    ShowButton("receiver", "go");
    Press(kOnShape);
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(1));
    EXPECT_THAT(mReceiver.TakeCodes(), IsEmpty());
    Release(kOnShape);
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(0));
    EXPECT_THAT(mReceiver.TakeCodes(), ElementsAre(kMsgUserChangeBegan, kMsgCommand, kMsgUserChangeEnded));
    EXPECT_THAT(mReceiver.commands, ElementsAre("go"));

    Click(kOnRim);
    Press(kOnShape);
    Release(kOnRim);
    Press(kOnShape);
    // Leaving the shape ends the press for good: coming back with the button still down neither
    // shows the pressed frame nor sends on release.
    Move(kAway);
    Move(kOnShape);
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(0));
    Release(kOnShape);
    EXPECT_THAT(mReceiver.TakeCodes(), IsEmpty());

    // Activating from code sends the bare command, without the pair of messages that frames a
    // user's change.
    Control("Button").Activate(true);
    EXPECT_THAT(mReceiver.TakeCodes(), ElementsAre(kMsgCommand));
}

TEST_F(CommandButtonTest, TakesItsCommandTriggerAndFramesFromItsDescription)
{
    // The description supplies the command in place of "None" and moves the trigger to the press,
    // so "deleteriff" arrives with no release.
    ShowButton("receiver", "None",
               "\"SendMessage\":\"\"\n\"Message\":\"deleteriff\"\n"
               "\"StartOffIdle\":3\n\"EndOffIdle\":3\n\"StartOffPressed\":2\n");
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(3));
    Control("Button").MouseDown(kOnShape, kPrimaryButton);
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(1));
    EXPECT_THAT(mReceiver.commands, ElementsAre("deleteriff"));
}

TEST_F(CommandButtonTest, WaitsForTheAcknowledgementUnlessTheNodeGoesAway)
{
    ShowButton("receiver", "go");
    // Holds messages back until the test processes them, so the second click comes while the first
    // command is unanswered and is dropped.
    mApp.SetDrivenExternally(true);
    Click(kOnShape);
    Click(kOnShape);
    mApp.ProcessMessages();
    EXPECT_THAT(mReceiver.commands, ElementsAre("go"));
    Settle();
    Click(kOnShape);
    EXPECT_TRUE(Control<DCommandButton>("Button").IsWaiting());

    // No acknowledgement can come from a destroyed node, so its going has to end the wait.
    mModel.DestroyChild(&mReceiver);
    Settle();
    EXPECT_FALSE(Control<DCommandButton>("Button").IsWaiting());
}

TEST_F(CommandButtonTest, DoesNothingWhileUnboundOrHidden)
{
    ShowButton("absent", "go");
    Press(kOnShape);
    EXPECT_EQ(ColorAt(kOnShape), FrameColor(0));
    Release(kOnShape);

    Control("Button").SetTarget(&mReceiver);
    Move(kOnShape, 0);
    mPanel->Hide();
    Click(kOnShape);
    EXPECT_THAT(mReceiver.commands, IsEmpty());
}

} // namespace
} // namespace marrowfen::test
