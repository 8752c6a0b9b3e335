/*
 * Checks a delay time that is either held to a note value at a transport's tempo or left free. The
 * fixture puts both in one looper, ties the delay to the transport and records the delay's
 * notices. The loop does not run, so a change of tempo reaches the delay before the setter
 * returns; the last test drives it by hand to see that late notices do no harm.
 */
#include <gtest/gtest.h>

#include "engine/transport/DControlTempoSyncNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DLooper.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen {
namespace {

constexpr float kClose = 0.01f;

class TempoSyncTest : public testing::Test {
protected:
    TempoSyncTest()
    {
        loop.AddChild(*transport);
        loop.AddChild(delay);
        delay.Attach(&delay, transport.get());
        delay.AddObserver(&observer);
    }

    DMessagePtr Write(void (DNode::*write)(const DMessagePtr&))
    {
        const DMessagePtr message = MakeMessage();
        (delay.*write)(message);
        return message;
    }

    DLooper loop{"lb"};
    std::unique_ptr<DTransportNode> transport = std::make_unique<DTransportNode>("tp", 44100, true, kMaximumBars);
    DControlTempoSyncNode delay{"delay", 20000, 30, 100};
    test::MessageRecorder observer;
};

TEST_F(TempoSyncTest, SnapsToTheNearestNoteValue)
{
    EXPECT_NEAR(delay.GetValue(), 500, kClose);
    struct Case {
        float given, taken;
        const char* note;
    };
    // At 120 beats a minute a quarter note lasts 500 ms. 300 and 320 lie on either side of 312.5,
    // halfway between 250 and 375. 0 ends at a 64th note, 500 / 16, and 30000 at eight whole
    // notes, 8 * 2000.
    for (const Case& c : {Case{300, 250, "eighth note"},
                          {320, 375, "dotted eighth note"},
                          {40, 41.667f, "sixteenth note triplet"},
                          {0, 31.25f, "64th note"},
                          {30000, 16000, "8 whole notes"}}) {
        delay.SetValue(c.given);
        EXPECT_NEAR(delay.GetValue(), c.taken, kClose);
        EXPECT_EQ(observer.Last(kMsgValueChanged)->FindString(".lb.delay.temporal"), c.note);
    }

    delay.SetNormal(0.5f);
    EXPECT_NEAR(delay.GetValue(), 10000, kClose);
    EXPECT_EQ(delay.GetNormal(), 0.5f);
    EXPECT_FALSE(observer.Last(kMsgValueChanged)->Has("cause"));
}

TEST_F(TempoSyncTest, FollowsTheTransportForAsLongAsThatLives)
{
    transport->SetTempo(60000);
    EXPECT_NEAR(delay.GetValue(), 1000, kClose);
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindString("cause"), "tempochanged");

    // An unknown name leaves the delay at a quarter note. In 6/8 the beat of 1000 ms is an eighth,
    // so the quarter lasts 2000.
    delay.NoteValueNode().SetValue("no such note");
    transport->SetTimeSignature(6, 8);
    EXPECT_NEAR(delay.GetValue(), 2000, kClose);

    delay.SetDisabled(true);
    transport->SetTempo(240000);
    EXPECT_NEAR(delay.GetValue(), 2000, kClose);
    delay.SetDisabled(false);

    // With no transport left the delay falls back on 120 beats a minute in 4/4, so its quarter
    // note is 500 again.
    transport.reset();
    delay.RefreshFromTempo();
    EXPECT_NEAR(delay.GetValue(), 500, kClose);
}

TEST_F(TempoSyncTest, AFreeTimeIgnoresTheTempoUntilItIsSyncedAgain)
{
    delay.SyncSwitchNode().SetValue("off");
    delay.SetValue(300);
    transport->SetTempo(60000);
    EXPECT_EQ(delay.GetValue(), 300);
    EXPECT_FALSE(Write(&DNode::WriteState)->Has(".lb.delay.temporal"));

    // At 60 beats a minute 300 lies nearer to 333.33, a third of a quarter note, than to 250, a
    // sixteenth.
    delay.SyncSwitchNode().SetValue("on");
    EXPECT_NEAR(delay.GetValue(), 333.33f, kClose);
    EXPECT_TRUE(Write(&DNode::WriteState)->Has(".lb.delay.temporal"));
}

TEST_F(TempoSyncTest, RestoresEitherModeOverTheOtherWhileTheEngineRuns)
{
    delay.SetValue(1000);
    const DMessagePtr synced = Write(&DNode::WriteMeta);
    loop.SetDrivenExternally(true);

    // Snapped, 123 would become 125, a sixteenth note, so the exact value shows that the queued
    // notices did not sync it again.
    delay.ReadMeta(MakeMessage(kMsgData, {{".lb.delay.temposync", "off"}, {".lb.delay", 123.0f}}));
    loop.ProcessMessages();
    EXPECT_EQ(delay.GetValue(), 123);

    delay.ReadMeta(synced);
    loop.ProcessMessages();
    EXPECT_EQ(delay.NoteValueNode().GetValue(), "half note");
    EXPECT_NEAR(delay.GetValue(), 1000, kClose);
}

} // namespace
} // namespace marrowfen
