/*
 * Checks which pulses a drummer plays, on which frame and at what level, by rendering short riffs
 * and picking the pulses out of the sound. The Drummer tests build a Kit whose sections have
 * different levels, so the level heard on a beat tells which sections played it. They then change
 * the transport or a drummer setting and compare the result with figures worked out in advance.
 * The last tests call a drum section and the fill planner directly, without a rig.
 */
#include "DrumRig.h"
#include "backing/DMultiRexPlayer.h"
#include "effects/DPanLaw.h"
#include "support/foundation/CountAllocations.h"

namespace marrowfen::test {
namespace {

using testing::Each;

// Puts all the sections into one groove, in a riff of one bar until a test sets another length.
// The bay can be bound in the initialiser list because the DrumRig base, which supplies
// AddDrumMachine, is complete by then.
struct Kit : DrumRig {
    explicit Kit(const std::vector<PulseSection>& sections, int blockFrames = 256)
        : DrumRig(blockFrames), bay(AddDrumMachine())
    {
        InstallPulseSession("Kit", {{"Groove", sections}});
        bay.SelectDrummer("Kit", "Groove", 50);
        Transport().SetLength(1);
        FinishLoading();
    }

    DDrummerBay& bay;
};

TEST(Drummer, HitsLandOnTheGridToTheSampleForFiveMinutes)
{
    struct Case {
        int64_t tempo, bars;
        int blockFrames;
    };
    for (const Case test : {Case{60000, 4, 256}, {120000, 8, 64}, {173000, 2, 441}, {173000, 960, 512}}) {
        SCOPED_TRACE(testing::Message() << test.tempo << " in " << test.bars << " bars");
        Kit kit({{20, 50, "both"}}, test.blockFrames);
        kit.Transport().SetTempo(test.tempo);
        kit.Transport().SetLength(test.bars);

        // Tempo counts thousandths of a beat per minute, so 173000 makes 5 * 173 = 865 beats in
        // five minutes.
        const int64_t beats = 5 * test.tempo / 1000;
        const std::vector<Pulse> pulses = kit.PlayPulses(beats);
        ASSERT_EQ(std::ssize(pulses), beats);
        for (int64_t beat = 0; beat < beats; ++beat) {
            // Whole passes are measured with LengthInSamples, and only the beats within the pass
            // come from the tempo. At 173000 in 2 bars, beat 9 is beat 1 of the second pass and
            // falls 15294 samples after its start, cut down from 15294.8. Multiplying before
            // dividing keeps that rounding from adding up beat by beat.
            const int64_t passStart = beat / (4 * test.bars) * kit.Transport().LengthInSamples();
            const int64_t inPass = beat % (4 * test.bars) * 44100 * 60000 / test.tempo;
            ASSERT_EQ(pulses[beat].frame, passStart + inPass) << "beat " << beat;
            ASSERT_EQ(pulses[beat].level, 20);
        }
    }
}

TEST(Drummer, StaysOnTheGridThroughTempoChangesSeeksAndAShorterRiff)
{
    Kit kit({{20, 50, "both"}});
    DTransportNode& transport = kit.Transport();
    transport.SetLength(200);
    transport.Play();
    const auto expectNextBeatOnTime = [&] {
        kit.Settle();
        // Takes the quarter note strictly after the position, so a position exactly on a beat
        // waits for the following one. The 1000 frames rendered beyond it cannot reach another
        // beat, since even at the top tempo used here beats are over 7700 frames apart.
        const int64_t nextBeat = (transport.GetTickPosition() / kTicksPerQuarterNote + 1) * kTicksPerQuarterNote;
        const int64_t due = transport.TicksToSamples(nextBeat) - transport.GetSamplePosition();
        const std::vector<Pulse> pulses = FindPulses(kit.Render(due + 1000).left);
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0].frame, due);
    };

    kit.RunBlocks(4);
    for (int change = 0; change < 60; ++change) {
        // The product is taken before the remainder, so the tempo jumps about between 41000 and
        // 340999: change 8 gives 41000 + 302216 % 300000 = 43216.
        transport.SetTempo(41000 + change * 37777 % 300000);
        expectNextBeatOnTime();
    }
    transport.SetTickPosition(100 * kTicksPerQuarterNote + 5000);
    expectNextBeatOnTime();
    transport.SetTimeSignature(7, 8);
    // Three bars of 7/8 are 10.5 quarter notes, so the position, more than 100 quarter notes in,
    // now lies beyond the end of the riff.
    transport.SetLength(3);
    expectNextBeatOnTime();
}

TEST(Drummer, PlaysTheGrooveAndTheFillNearestToTheIntensity)
{
    Kit kit({{10, 60}, {20, 40}, {30, 90}, {1, 90}, {50, 20, "fill"}, {60, 80, "fill"}});
    kit.Transport().SetLength(2);
    struct Case {
        float intensity;
        int groove, fill;
    };
    // On a tie the section listed first wins: at 50 the grooves at 60 and 40 are both 10 away and
    // level 10 plays, and the fills at 20 and 80 are both 30 away and level 50 plays. At 100 the
    // nearest grooves share intensity 90, so they sound together as 30 + 1 = 31.
    for (const Case test : {Case{50, 10, 50}, {49, 20, 50}, {100, 31, 60}, {1, 20, 50}, {51, 10, 60}}) {
        kit.Set(kit.bay, "drummer.Intensity", test.intensity);
        const int g = test.groove, f = test.fill;
        EXPECT_EQ(kit.PlayLevels(14), (Levels{g, g, g, g, f, f, f, f, g, g, g, g, f, f})) << test.intensity;
    }
}

TEST(Drummer, AChangeOfIntensityWhilePlayingCarriesOnInPhase)
{
    Kit kit({{10, 10}, {20, 50}, {30, 90}});
    kit.Transport().Play();
    kit.Render(256 * 10);
    // The second turn comes while the first level is still being decoded.
    kit.Set(kit.bay, "drummer.Intensity", 10);
    // Gets the load for intensity 10 under way without finishing it, so that the next change
    // overtakes it.
    kit.PumpEngine();
    kit.Set(kit.bay, "drummer.Intensity", 90);
    kit.FinishLoading();
    kit.RunBlocks();
    kit.FinishLoading();

    const std::vector<Pulse> pulses = FindPulses(kit.Render(22050).left);
    ASSERT_EQ(pulses.size(), 1u);
    // Eleven blocks have gone by, ten before the changes and one between the two loads, so the
    // beat at 22050 is 22050 - 2816 = 19234 frames away. A drummer that restarted on the new level
    // would put it elsewhere.
    EXPECT_EQ(pulses[0].frame, 22050 - 256 * 11);
    EXPECT_EQ(pulses[0].level, 30);
}

TEST(Drummer, StartsOnTheDownbeatWhileAnotherRiffLoadsOneOfItsLoops)
{
    Kit kit({{10}, {30, 90}});
    DLooper busyLoader("busy");
    busyLoader.SetDrivenExternally(true);
    const auto other = DMultiRexPlayer::Create(PulseSessionFolder() + "Kit.mrd?pulse30.rx2", 0);
    // Nothing drives busyLoader after this, so the request for the level 30 loop is left waiting.
    // The Kit plays level 10 at its intensity and must not be held up by it.
    other->RequestLoad(&busyLoader);
    EXPECT_EQ(kit.PlayLevels(2), (Levels{10, 10}));
}

TEST(Drummer, ARiffCuedAheadOfItsStartComesInOnItsSample)
{
    Kit kit({{10}, {30, 90}});
    // Each distance is shorter than the block of 256 frames, so the start falls inside the first
    // block, from its second frame to its last.
    for (const int ahead : {1, 2, 232, 255}) {
        kit.Transport().Stop();
        kit.Transport().SetSamplePosition(-ahead);
        kit.Transport().Play();
        const std::vector<Pulse> pulses = FindPulses(kit.Render(23000).left);
        ASSERT_EQ(pulses.size(), 2u);
        EXPECT_EQ(pulses[0].frame, ahead);
        EXPECT_EQ(pulses[1].frame, ahead + 22050);
    }
}

TEST(Drummer, OnlyABothSectionPlaysThroughAFill)
{
    Kit kit({{10}, {2, 50, "both"}});
    EXPECT_THAT(kit.PlayLevels(8), Each(12)) << "a riff of one bar has no fills";
    kit.Transport().SetLength(2);
    // With no fill section to choose, the last bar drops level 10 and keeps the "both" section
    // alone: 10 + 2 = 12 becomes 2.
    EXPECT_EQ(kit.PlayLevels(9), (Levels{12, 12, 12, 12, 2, 2, 2, 2, 12}));
}

TEST(Drummer, RandomFillsFollowTheSeedAndLeaveNoBeatOut)
{
    Kit kit({{10}, {50, 50, "fill"}});
    // Forty bars hold 160 beats and only 96 are played, so the last bar with its regular fill is
    // not reached and each 50 heard is a random fill.
    kit.Transport().SetLength(40);
    kit.Set(kit.bay, "drummer.Variation", 1.0f);
    const auto play = [&](uint32_t seed) {
        kit.bay.GetDrummer()->SeedFills(seed);
        return kit.PlayLevels(96);
    };
    const Levels first = play(1);
    EXPECT_THAT(first, Each(testing::AnyOf(10, 50)));
    EXPECT_THAT(first, testing::Contains(50));
    EXPECT_EQ(play(1), first);
    EXPECT_NE(play(2), first);
}

TEST(Drummer, ARiffThatDoesNotLoopIsPlayedToItsEndAndNoFurther)
{
    // The last block holds the last beat as well as the end.
    Kit kit({{10}}, 30000);
    // The riff ends at frame 88200. The third block runs from 60000 to 90000, so it holds the beat
    // at 66150 and the end too.
    kit.Transport().SetLoop(false);
    EXPECT_EQ(kit.PlayLevels(6), (Levels{10, 10, 10, 10, 0, 0}));
}

TEST(Drummer, PowerAndRecordingStartAndStopIt)
{
    Kit kit({PulseSection{10}});
    DDrummer& drummer = *kit.bay.GetDrummer();
    drummer.SetPower(false);
    kit.Transport().SetTempo(60000);
    EXPECT_THAT(kit.PlayLevels(2), Each(0));

    kit.Transport().SetTickPosition(0);
    drummer.SetPower(true);
    kit.Settle();
    kit.Transport().Record();
    EXPECT_EQ(FindPulses(kit.Render(256 * 200).left).at(1).frame, 44100);

    drummer.SetPower(false);
    EXPECT_EQ(kit.Render(256 * 200).Peak(), 0);
    drummer.SetPower(true);
    // The transport kept running through the silence. After 400 blocks, 102400 frames, the next
    // beat is the one at 132300, hence 29900 frames on.
    EXPECT_EQ(FindPulses(kit.Render(256 * 200).left).at(0).frame, 3 * 44100 - 256 * 400);

    drummer.ReleaseSlices();
    EXPECT_EQ(kit.Render(256 * 200).Peak(), 0);
}

TEST(Drummer, GainAndPanScaleTheSides)
{
    Kit kit({PulseSection{40}});
    kit.Set(kit.bay, "drummer.Gain", 2);
    struct Case {
        float pan, left, right;
    };
    // A pan of 0.25 leaves both sides whole, and moving away from it turns one side down without
    // raising the other. Level 40 at gain 2 gives 0.8, so a pan of 0.75 should give about 0.570 on
    // the left and 0.8 on the right.
    for (const Case test :
         {Case{0.25f, 1, 1}, {0, 1, 0.99987f}, {0.75f, 0.71269f, 1}, {-0.25f, 1, 0.69008f}, {-0.5f, 1, 0}, {1, 0, 1}}) {
        kit.Set(kit.bay, "drummer.Pan", test.pan);
        kit.Transport().SetTickPosition(0);
        kit.Transport().Play();
        const StereoSignal heard = kit.Render(256);
        EXPECT_NEAR(heard.left[16], 0.8f * test.left, 2e-4) << test.pan;
        EXPECT_NEAR(heard.right[16], 0.8f * test.right, 2e-4) << test.pan;
    }
}

TEST(Drummer, SteadyPlayWithFillsAllocatesNothing)
{
    Kit kit({{10}, {50, 50, "fill"}});
    kit.Transport().SetLength(4);
    kit.Set(kit.bay, "drummer.Variation", 1.5f);
    kit.Transport().Play();
    // These blocks run before the count starts. The 4000 counted ones last about 46 beats, so they
    // cover several fills in the last bar and the jumps back to the start.
    kit.RunBlocks(4);
    EXPECT_EQ(CountAllocations([&] { kit.RunBlocks(4000); }), 0u);
}

TEST(DrumSection, ReadsItsOwnEntryAndBalancesAStereoLoop)
{
    DDrumSection section("DrumSection2");
    section.SetPlayer(DMultiRexPlayer::Create("/loops/Ride.rx2", kTicksPerQuarterNote));
    section.ReadState(MakeMessage(kMsgData, {{"DrumSection2.gain", 3.0},
                                             {"DrumSection2.pan", 0.25},
                                             {"DrumSection2.wetgain", 0.3},
                                             {"DrumSection2.intensity", 0},
                                             {"DrumSection2.fill", "True"},
                                             {"DrumSection2.both", "true"},
                                             {"DrumSection1.fill", "true"}}));
    // Rows are the loop's channels; the columns are left, right, wet left and wet right. The gain
    // of 3.0 is held to 2, the pan lowers only the right side, and the wet gain follows neither.
    // Each channel stays on its own side, hence the zeros.
    const float expected[2][4] = {{2, 0, 0.3f, 0}, {0, 2 * 0.70705f, 0, 0.3f}};
    for (int channel = 0; channel < 2; ++channel)
        for (int output = 0; output < 4; ++output)
            EXPECT_NEAR(section.GetGain(channel, output), expected[channel][output], 1e-4);
    EXPECT_EQ(section.GetIntensity(), 0);
    // Only lower-case "true" counts, so "True" leaves this off, and the entry of DrumSection1 must
    // not switch it on.
    EXPECT_FALSE(section.IsFill());
    EXPECT_TRUE(section.IsBoth());

    EXPECT_NEAR(DPanLaw::ForSections().Pan(0.5f).left, 0.70716f, 1e-5) << "a mono loop in the centre";
    EXPECT_LE(DPanLaw::ForSections().Balance(1.0f).left, 0);
}

TEST(FillPlanner, TheLastBarHoldsOffOtherFillsForABarAndAHalf)
{
    for (const auto& [beatsPerBar, heldBeats] : {std::pair{4, 5}, {3, 3}}) {
        DFillPlanner planner;
        const auto plan = [&, n = beatsPerBar](int beat, float variation) {
            return planner.Plan({beat % (4 * n), n, 4 * n, variation});
        };
        int beat = 0;
        while (beat < 3 * beatsPerBar)
            EXPECT_EQ(plan(beat++, 0), 0);
        EXPECT_EQ(plan(beat++, 0), beatsPerBar * kTicksPerQuarterNote);
        // A variation of 1000 makes a fill certain wherever one is allowed, so a 0 here means it
        // is held off. In 4/4 the fill starts on beat 12, beats 13 to 17 are refused and beat 18
        // gets one. In 3/4 one and a half bars are 4.5 beats, cut to 4, so beat 13 gets it.
        for (int held = 0; held < heldBeats; ++held)
            EXPECT_EQ(plan(beat++, 1000), 0);
        EXPECT_EQ(plan(beat, 1000), kTicksPerQuarterNote);
    }
}

TEST(FillPlanner, TheChanceGrowsWithTheBeatsSinceTheLastFill)
{
    struct Case {
        int beatsSinceFill, index;
        double shortChance, longChance;
        int longBeats;
    };
    constexpr int kTrials = 40000;
    DFillPlanner planner;
    planner.Seed(7);
    for (const Case test : {Case{0, 4, 0, 0, 2},
                            {10, 1, 0.03, 0, 2},
                            {10, 2, 0.06, 0, 2},
                            {10, 4, 0.06, 0.18, 2},
                            {5, 4, 0.03, 0.09, 4}}) {
        std::map<int64_t, double> share;
        for (int trial = 0; trial < kTrials; ++trial) {
            // Clears the count of beats but not the random sequence, or every trial would give the
            // same answer. The calls with variation 0 that follow plan no fill and only let beats
            // pass.
            planner.Restart();
            for (int beat = 0; beat < test.beatsSinceFill; ++beat)
                planner.Plan({1, 4, 64, 0});
            share[planner.Plan({test.index, 4, 64, 0.2f}) / kTicksPerQuarterNote] += 1.0 / kTrials;
        }
        // A length that was not planned reads as 0, as the map adds missing keys. The tolerance is
        // about three standard errors for a share of 0.18 over 40000 trials.
        EXPECT_NEAR(share[1], test.shortChance, 0.006);
        EXPECT_NEAR(share[test.longBeats], test.longChance, 0.006);
    }
}

} // namespace
} // namespace marrowfen::test
