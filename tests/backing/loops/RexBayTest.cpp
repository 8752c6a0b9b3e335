/*
 * Plays pulse loops through a four-slot bay in a test engine and checks the output by frame or by
 * level. The fixture writes its loop files to a scratch folder, has the bay watch the transport
 * and wires its two channels to the engine's output. A test then opens slots, moves the transport
 * and listens, either for the places of the pulses or for one sample of the mix. The transport's
 * position carries over from one Hear to the next, so the order of calls decides the expected
 * frames.
 */
#include "backing/BackingMessages.h"
#include "backing/DMultiRexBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/TestEnvironment.h"
#include "support/backing/DrumSessions.h"
#include "support/engine/EngineRig.h"
#include "support/engine/ReportedErrors.h"
#include "support/foundation/CountAllocations.h"

#include <gmock/gmock.h>

#include <cmath>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kBeatTicks = 15360;
constexpr int kBeatFrames = 22050;

class RexBay : public testing::Test, public EngineRig {
protected:
    RexBay() : EngineRig(256)
    {
        WritePulseParts(folder, {{"part", {{20}, {40}}}});
        WriteFile(damaged, "not a loop");
        bay.Watch(&bay, &Transport());
        ConnectOutput("fourrex", "left", "right");
        RunBlocks();
    }

    std::string Text(std::string_view node) { return bay.FindNode<DControlStringNode>(node)->GetValue(); }
    void Set(std::string_view node, float value) { bay.FindNode<DControlFloatNode>(node)->SetValue(value); }

    /// The frames of the pulses from now on.
    std::vector<int64_t> Hear(double beats)
    {
        // Frames count from the start of this call, not from the transport's start, and a beat
        // here is 22050 frames whatever the tempo is.
        std::vector<int64_t> frames;
        for (const Pulse& pulse : FindPulses(Render(static_cast<size_t>(beats * kBeatFrames)).left))
            frames.push_back(pulse.frame);
        return frames;
    }

    /// Of the first beat, in hundredths.
    std::pair<long, long> Levels()
    {
        // Rewinds first and stops afterwards, so repeated calls measure the same frame, but the
        // transport's earlier position is lost.
        Transport().SetTickPosition(0);
        Transport().Play();
        const StereoSignal heard = Render(100);
        Transport().Stop();
        RunBlocks();
        return {std::lround(heard.left[20] * 100), std::lround(heard.right[20] * 100)};
    }

    const std::string folder = MakeScratchFolder();
    const std::string soft = folder + "/pulse20.rx2";
    const std::string loud = folder + "/pulse40.rx2";
    const std::string damaged = folder + "/damaged.rx2";
    DMultiRexBay& bay = Add<DMultiRexBay>(4, "fourrex");
};

TEST_F(RexBay, SlotsAreMixedByTheirGainAndPan)
{
    bay.OpenRex(0, soft);
    EXPECT_EQ(Levels(), std::pair(10L, 10L));
    EXPECT_EQ(Text("rexname0"), "pulse20");

    bay.OpenRex(3, loud);
    // Hard left at double gain turns the loud loop's 20 into 80 on the left and 0 on the right, on
    // top of the 10 from slot 0.
    Set("pan3", -1);
    Set("gain3", 2);
    EXPECT_EQ(Levels(), std::pair(90L, 10L));

    bay.OpenRex(0, loud);
    // A failed open must leave the slot as it was: the level of 20 and the path below are still
    // those of the loud loop.
    EXPECT_THROW(bay.OpenRex(0, damaged), DException);
    bay.OpenRex(3, soft);
    bay.ClearRex(3);
    EXPECT_EQ(Levels(), std::pair(20L, 20L));
    EXPECT_EQ(Text("path0"), loud);
    EXPECT_EQ(Text("path3"), "none");
}

TEST_F(RexBay, LoopsStayOnTheSampleAtAnyTempoEvenOneSetWhileSwitchedOff)
{
    bay.OpenRex(0, soft);
    Transport().SetLength(kMaximumBars);
    for (const int64_t tempo : {60000, 120000, 173000}) {
        // Blocks run after the switch and after the new tempo, so that the change passes while the
        // bay is off.
        bay.SetPower(false);
        RunBlocks();
        Transport().SetTempo(tempo);
        RunBlocks();
        bay.SetPower(true);
        Transport().SetTickPosition(0);
        Transport().Play();
        // These are 299.95 seconds, which end just before one pulse too many: 173000 gives beats 0
        // to 864, and 173000 / 200 is 865.
        const std::vector<int64_t> frames = Hear(599.9);
        Transport().Stop();

        ASSERT_EQ(std::ssize(frames), tempo / 200);
        // The expected frame comes from the beat's number and is cut only once, so a player that
        // adds up rounded beats would drift away: at 173000 beat 1 is at 15294 and beat 2 at
        // 30589.
        for (int64_t beat = 0; beat < std::ssize(frames); ++beat)
            ASSERT_EQ(frames[beat], beat * 44100 * 60000 / tempo) << "beat " << beat << " at " << tempo;
    }
    Transport().Play();
    RunBlocks(2);
    EXPECT_EQ(CountAllocations([&] { RunBlocks(500); }), 0u);
}

TEST_F(RexBay, LoopsStayOnTheSampleInBlocksShorterThanTheTreeWasSetUpFor)
{
    bay.OpenRex(0, soft);
    SetDeviceFrames(64);
    Transport().Play();
    EXPECT_THAT(Hear(3.5), ElementsAre(0, kBeatFrames, 2 * kBeatFrames, 3 * kBeatFrames));
}

TEST_F(RexBay, JoinsAndFollowsARunningTransport)
{
    Transport().Play();
    RunBlocks(10);
    bay.OpenRex(1, soft);
    // Ten blocks of 256 frames have passed, so beat 1 is 2560 frames nearer.
    EXPECT_THAT(Hear(1), ElementsAre(kBeatFrames - 2560));

    Transport().SetTickPosition(kBeatTicks / 2);
    EXPECT_THAT(Hear(1), ElementsAre(kBeatFrames / 2));
    bay.SetPower(false);
    EXPECT_THAT(Hear(2), IsEmpty());
    bay.SetPower(true);
    // The transport ran on from beat 1.5 to 3.5 while the bay was off, so beats 4 and 5 are heard.
    EXPECT_EQ(Hear(2).size(), 2u);

    Transport().Stop();
    Transport().SetTickPosition(0);
    EXPECT_THAT(Hear(2), IsEmpty());
}

TEST_F(RexBay, ARiffThatDoesNotLoopPlaysToItsEndInSmallBlocks)
{
    bay.OpenRex(0, soft);
    Transport().SetLength(1);
    Transport().SetLoop(false);
    Transport().Play();
    // The bar ends at frame 88200, which is 136 frames into a block, and the three beats after it
    // must stay silent.
    EXPECT_THAT(Hear(7), ElementsAre(0, kBeatFrames, 2 * kBeatFrames, 3 * kBeatFrames));
}

TEST_F(RexBay, ASavedRiffReopensWhatItCanAndTellsOfTheRest)
{
    bay.OpenRex(2, loud);
    Set("pan2", 1);
    const DMessagePtr saved = MakeMessage();
    bay.WriteMeta(saved);
    // Slot 0 now names a file that can't be decoded and slot 1 one that doesn't exist; slot 2
    // keeps the loud loop.
    saved->SetString(bay.Path() + ".path0", damaged);
    saved->SetString(bay.Path() + ".path1", "D:\\Loops\\beat.rx2");

    bay.ClearRex(2);
    Set("pan2", 0);
    bay.OpenRex(0, soft);
    bay.OpenRex(3, soft);
    const ReportedErrors errors;
    bay.ReadMeta(saved);
    // Only slot 2 sounds, 20 doubled by the pan to the right. Had the soft loop in slot 0 or 3
    // survived, each would add to this.
    EXPECT_EQ(Levels(), std::pair(0L, 40L));
    EXPECT_THAT(errors.Texts(), ElementsAre(testing::HasSubstr(damaged)));
    EXPECT_EQ(Text("path0"), damaged);

    // An absent file is not among the reported errors but is sent as a message, with its slot and
    // with forward slashes in its path.
    ASSERT_EQ(AppMessages().Count(kMsgRexFileMissing), 1u);
    const DMessagePtr missing = AppMessages().Last(kMsgRexFileMissing);
    EXPECT_EQ(missing->GetNode(kKeyRexBay), &bay);
    EXPECT_EQ(missing->StringOr(kKeyPath), "D:/Loops/beat.rx2");
    EXPECT_EQ(missing->Int64Or(kKeyRexSlot, -1), 1);
}

} // namespace
} // namespace marrowfen::test
