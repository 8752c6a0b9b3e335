#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "effects/DEffectBay.h"
#include "engine/DControlBay.h"
#include "engine/EngineMessages.h"
#include "foundation/AudioNoticeOutbox.h"
#include "foundation/files/DSearchPath.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/RiffControl.h"
#include "support/TestEnvironment.h"
#include "support/backing/DrumSessions.h"
#include "support/engine/MemoryAudioFile.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/HeldTreeLock.h"
#include "support/foundation/MessageRecorder.h"
#include "support/foundation/WaitUntil.h"
#include "support/riffs/RecorderRig.h"
#include "support/riffs/SongRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace marrowfen::test {
namespace {

using PlayState = DRiffSwitcher::PlayState;

constexpr int64_t kBar = 44100; // Of a riff of the rig's default shape.
constexpr float kTolerance = 1e-4f;

/// Records a pass of noise, and gives what the riff then sounds like by itself. The song layers record one bar of their
/// own, at the default tempo: a stop within less than a bar drops the take.
StereoSignal FillWithNoise(SongRig& rig, DRiffBay& riff, unsigned seed)
{
    const DTransportNode& transport = *riff.GetTransport();
    const int64_t length =
        riff.IsSongLayersRiff() ? transport.LengthInSamples() / transport.GetLength() : transport.LengthInSamples();
    rig.Record(riff, StereoSignal::Noise(length, 0.3f, seed));
    (riff.IsSongLayersRiff() ? rig.song : rig.loop).SetMode(kModePlay);
    StereoSignal heard = rig.Render(length);
    rig.Stop();
    EXPECT_GT(heard.Peak(), 0.1f);
    return heard;
}

size_t LeadingSilence(const StereoSignal& signal)
{
    size_t frame = 0;
    while (frame < signal.Frames() && signal.left[frame] == 0 && signal.right[frame] == 0)
        ++frame;
    return frame;
}

/// What was heard from the block in which a start, which may have waited for the file loop, began what was expected.
StereoSignal FromItsStart(const StereoSignal& heard, const StereoSignal& expected)
{
    const size_t waited = LeadingSilence(heard) - std::min(LeadingSilence(heard), LeadingSilence(expected));
    return heard.Slice(waited, expected.Frames());
}

TEST(SongPlay, RiffsOfAnyTempoAndMeterFollowEachOtherToTheSample)
{
    for (const int block : {64, 441, 512, 4096}) {
        SCOPED_TRACE(block);
        SongRig rig(block);
        DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {173000, 7, 8, 1});
        DRiffBay& c = rig.NewRiff("riff3", {311500, 3, 4, 2});
        const StereoSignal soundA = FillWithNoise(rig, a, 1), soundB = FillWithNoise(rig, b, 2);
        const StereoSignal soundC = FillWithNoise(rig, c, 3);
        rig.Arrange({&a, &b, &b, &c, &b, &a, &c});
        StereoSignal expected;
        for (const StereoSignal* part : {&soundA, &soundB, &soundB, &soundC, &soundB, &soundA, &soundC})
            expected.Append(*part);
        expected.Append(StereoSignal::Constant(100, 0, 0));

        // From the start, from just before a switch, and from the start again.
        for (const int64_t from : {int64_t{0}, kBar - 10, int64_t{0}}) {
            rig.switcher.PostSongPosition(from);
            rig.song.SetMode(kModePlay);
            // A song started where its riffs are not at rest waits for their layers, and then plays exactly.
            const StereoSignal rest = expected.Slice(from, expected.Frames());
            const StereoSignal heard = rig.Render(rest.Frames() + 4 * block);
            EXPECT_EQ(FirstDifference(FromItsStart(heard, rest), rest, kTolerance), -1) << "from " << from;
            EXPECT_EQ(rig.switcher.GetCurrentRiff(), &c);
            EXPECT_TRUE(rig.RunUntil([&] { return rig.switcher.GetPlayState() == PlayState::Stopped; }));
        }
    }
}

TEST(SongPlay, TheExportPlaylistStandsInForTheSongAndEndsAfterTheTail)
{
    SongRig rig(441);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {240000, 4, 4, 2});
    const StereoSignal sound = FillWithNoise(rig, b, 1);
    rig.Arrange({&a, &a, &a, &a, &a});
    rig.switcher.AddExportRiff(&b);
    rig.switcher.UseExportPlaylist(true);
    rig.switcher.SetTailLength(2 * 441);

    rig.song.SetMode(kModePlay);
    EXPECT_EQ(FirstDifference(rig.Render(2 * kBar), sound, kTolerance), -1);
    rig.RunBlocks();
    EXPECT_FALSE(rig.song.IsStopped());
    rig.RunBlocks();
    EXPECT_TRUE(rig.song.IsStopped());

    rig.switcher.UseExportPlaylist(false);
    EXPECT_GE(rig.song.LengthInSamples(), 5 * kBar);
}

TEST(SongPlay, EndsAtTheTailWhenTheRiffsHaveAnotherTempoThanTheSong)
{
    // The song transport keeps the tempo of the song layers, so its whole bars overshoot the riffs' last one.
    SongRig rig(441);
    DRiffBay& riff = rig.NewRiff("riff1", {173000, 4, 4, 1});
    rig.Arrange({&riff, &riff});
    const int64_t tail = 10 * 441;
    rig.switcher.SetTailLength(tail);

    rig.song.SetMode(kModePlay);
    int64_t played = 0;
    do {
        rig.RunBlocks();
        played += 441;
    } while (!rig.song.IsStopped() && played < 10 * kBar);
    EXPECT_NEAR(played, rig.Playlist().End() + tail, 2 * 441);
}

TEST(SongPlay, AllocatesNothingBetweenSwitches)
{
    SongRig rig(128);
    DRiffBay& a = rig.NewRiff("riff1");
    rig.Arrange({&a, &a});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(20);
    EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(500); }), 0u);
}

// A switch, and the cue before it, seek a riff, set the loop and mode of two, and tell the views which riff is shown.
// Every one of those values and notices was built anew on the audio thread, and so was a key for each notice that the
// switcher and the riffs' drums and loops heard.
TEST(SongPlay, SwitchesCostTheAudioThreadNothingFromTheHeap)
{
    SongRig rig(128);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {173000, 7, 8, 1});
    DNode view("view"); // On the main loop, which lets go of each notice once it has handled it.
    rig.App().AddChild(view);
    for (DNode* node : std::initializer_list<DNode*>{&rig.switcher, rig.switcher.FindNode("currentriffalias"),
                                                     &rig.song, &rig.loop, a.GetTransport(), b.GetTransport()})
        node->AddObserver(&view);
    rig.Arrange({&a, &b, &b, &a, &b});
    const int64_t lastStart = rig.Playlist().Edits().back().start;

    // From just after the start, which may read the disk, to just after the last switch.
    const auto switchesFrom = [&](int64_t position) {
        rig.switcher.PostSongPosition(position);
        rig.song.SetMode(kModePlay);
        EXPECT_TRUE(rig.RunUntil([&] { return rig.song.GetSamplePosition() > position; }));
        HeapUse use;
        while (rig.song.GetSamplePosition() < lastStart + kBar / 4)
            use += rig.RunBlocksCountingHeapUse();
        rig.Stop();
        return use;
    };
    // Not even the first: a transport's mode grew its notices there, and let go of a list of choices it had replaced.
    for (const int64_t from : {int64_t{0}, int64_t{0}, kBar / 2})
        EXPECT_EQ(switchesFrom(from), HeapUse{}) << "from " << from;
    rig.App().RemoveChild(&view);
}

// A click or a switch starts, stops, loops and seeks riffs, and each of those told every layer's automation on the
// engine's loop, in the turn after: some two hundred messages a click, for a parameter that only reads the transport.
TEST(SongPlay, ARiffsStartStopAndSeekQueueTheEngineNoNoticeForEachLayer)
{
    SongRig rig(128);
    DRiffBay& riff = rig.NewRiff("riff1");
    DTransportNode& transport = *riff.GetTransport();
    const DLooper& engine = rig.Engine().GetEngineLoop();
    rig.PumpEngine();
    const auto layers = static_cast<size_t>(riff.GetLayerCount());
    ASSERT_GT(layers, 2u);

    const size_t before = engine.QueuedMessageCount();
    transport.Play();
    transport.SetLoop(false);
    transport.SetSamplePosition(1000);
    transport.Stop();
    EXPECT_LT(engine.QueuedMessageCount() - before, layers);
}

// Showing a riff linked the switcher to its lead-in and drums afresh, which sent every view of them their whole state,
// on the audio thread, at every switch.
TEST(SongPlay, ASwitchSendsTheViewsOfTheRiffItShowsNoFreshState)
{
    SongRig rig(128);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    rig.Arrange({&a, &b, &a, &b});
    MessageRecorder view;
    const std::initializer_list<DNode*> shown = {&b.LeadInNode(), &b.GetDrummerBay()->PartNode()};
    for (DNode* node : shown)
        node->AddObserver(&view);
    rig.Settle();
    view.Clear();

    rig.song.SetMode(kModePlay);
    rig.Render(3 * kBar + kBar / 2);
    ASSERT_EQ(rig.switcher.GetCurrentRiff(), &b);
    rig.Settle();
    EXPECT_EQ(view.Count(kMsgEnabled) + view.Count(kMsgDisabled), 0u);
    // Nor does it offer its lead-ins again, unchanged.
    EXPECT_EQ(view.Count(kMsgChoicesChanged), 0u);
    for (DNode* node : shown)
        node->RemoveObserver(&view);
}

TEST(SongPlay, ARiffThatHasBeenLeftHasItsEffectsClearedBeforeItsNextTurn)
{
    SongRig rig(128);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    FillWithNoise(rig, a, 1);
    auto* echo = a.GetLayer(0)->FindNode<DEffectBay>("Echo");
    echo->SetBypass(false);
    ASSERT_TRUE(rig.RunUntil([&] { return echo->IsAllocated(); }));
    rig.Arrange({&a, &b, &a});

    rig.song.SetMode(kModePlay);
    rig.Render(kBar / 2);
    EXPECT_FALSE(echo->IsCleared());
    rig.Render(kBar);
    EXPECT_EQ(rig.switcher.GetCurrentRiff(), &b);
    EXPECT_TRUE(rig.RunUntil([&] { return echo->IsCleared(); }));
    rig.Render(kBar);
    EXPECT_EQ(rig.switcher.GetCurrentRiff(), &a);
    EXPECT_FALSE(echo->IsCleared());
}

// Each effect is asked on the main thread: asking each of a full riff's from the audio thread cost a third of a block.
TEST(SongPlay, ARiffThatIsParkedAsksTheMainThreadOnceToClearItsEffects)
{
    SongRig rig(128);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    FillWithNoise(rig, a, 1);
    std::vector<DEffectBay*> effects;
    for (DRiffLayerBay* strip : {a.GetLayer(0), a.GetEffectLayer()})
        for (const char* name : {"AutoWah", "Compressor", "Echo", "Eq", "Modulator", "Overdrive", "Reverb"}) {
            effects.push_back(strip->FindNode<DEffectBay>(name));
            effects.back()->SetBypass(false);
        }
    const auto all = [&](bool (DEffectBay::*test)() const) {
        return std::ranges::all_of(effects, [&](const DEffectBay* effect) { return (effect->*test)(); });
    };
    ASSERT_TRUE(rig.RunUntil([&] { return all(&DEffectBay::IsAllocated); }));
    rig.switcher.PostSelectRiff(&a);
    rig.loop.SetMode(kModePlay);
    rig.Render(kBar / 2);
    ASSERT_TRUE(std::ranges::none_of(effects, &DEffectBay::IsCleared));

    rig.SetPumpsApp(false);
    const size_t waiting = rig.App().QueuedMessageCount();
    rig.switcher.PostSelectRiff(&b);
    rig.RunBlocks(2);
    ASSERT_TRUE(a.IsSuspended());
    EXPECT_LT(rig.App().QueuedMessageCount() - waiting, effects.size());
    rig.SetPumpsApp(true);
    EXPECT_TRUE(rig.RunUntil([&] { return all(&DEffectBay::IsCleared); }));
}

/// Plays a bar of the riff, of one layer, through the echo of a strip (the layer's unless another is given), and
/// stops: the echo's tail still rings.
DEffectBay* PlayABarThroughAnEcho(SongRig& rig, DRiffBay& riff, DRiffLayerBay* (*strip)(DRiffBay&) = nullptr)
{
    FillWithNoise(rig, riff, 1);
    auto* echo = (strip ? strip(riff) : riff.GetLayer(0))->FindNode<DEffectBay>("Echo");
    echo->SetBypass(false);
    EXPECT_TRUE(rig.RunUntil([&] { return echo->IsAllocated(); }));
    rig.loop.SetMode(kModePlay);
    rig.Render(kBar);
    rig.Stop();
    return echo;
}

// A riff suspended while another thread holds the tree lock cannot send its request then, since the audio thread does
// not wait for that lock. It asks again, so that its next start has nothing to clear on the audio thread.
TEST(SongPlay, ARiffSuspendedWhileTheTreeLockIsHeldHasItsEffectsClearedAllTheSame)
{
    SongRig rig(128);
    DRiffBay& a = rig.NewRiff("riff1");
    DEffectBay* echo = PlayABarThroughAnEcho(rig, a);
    ASSERT_FALSE(echo->IsCleared()); // Its tail rings on.

    {
        const HeldTreeLock held;
        a.Suspend();
    }

    EXPECT_TRUE(rig.RunUntil([&] { return echo->IsCleared(); }));
    rig.loop.SetMode(kModePlay);
    rig.RunBlocks(2);
    EXPECT_FALSE(a.IsSuspended());
    EXPECT_FALSE(echo->IsCleared());
}

// A busy main thread holds the tree lock across a switch, and the riff that starts hears of its start only after its
// first block. Its effects were cleared while it rested; reset only then, they lost what that block gave them, and the
// audio thread paid for clearing every one that the block had run.
TEST(SongPlay, ARiffThatStartsWhileTheTreeLockIsHeldHasItsEffectsResetBeforeItsFirstBlockAndNotAfter)
{
    constexpr int kBlock = 128;
    SongRig rig(kBlock);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    FillWithNoise(rig, a, 1);
    // The riff's own strip runs whenever the riff does, on the mix of its layers.
    auto* echo = a.GetEffectLayer()->FindNode<DEffectBay>("Echo");
    echo->SetBypass(false);
    ASSERT_TRUE(rig.RunUntil([&] { return echo->IsAllocated(); }));
    rig.Arrange({&b, &a});

    rig.song.SetMode(kModePlay);
    rig.Render(kBar - 2 * kBlock);
    ASSERT_TRUE(echo->IsCleared()); // While the riff waited for its turn.
    rig.SetPumpsApp(false);
    {
        HeldTreeLock held;
        rig.RunBlocks(3);
        ASSERT_EQ(rig.switcher.GetPlayingRiff(), &a);
        held.LetGo();
        EXPECT_FALSE(held.RanOut()) << "A block waited for the tree lock.";
    }
    ASSERT_FALSE(echo->IsCleared()); // The first blocks ran it.

    // The engine's next turn hears of the start.
    {
        const DAudioTurn turn;
        AudioNoticeOutbox::SendWhileTreeIsFree();
    }
    rig.PumpEngine();
    EXPECT_TRUE(a.GetTransport()->IsPlaying());
    EXPECT_FALSE(echo->IsCleared()) << "The start's notice reset the effects after its first block.";
    rig.SetPumpsApp(true);
}

// The riff hears of its start a block late, or later, while another thread holds the tree lock; its layers still start
// with the song.
TEST(SongPlay, ARiffThatStartsWhileTheTreeLockIsHeldPlaysItsLayersFromItsFirstBlock)
{
    constexpr int kBlock = 128;
    SongRig rig(kBlock);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    const StereoSignal soundA = FillWithNoise(rig, a, 1), soundB = FillWithNoise(rig, b, 2);
    rig.Arrange({&b, &a});
    StereoSignal expected = soundB;
    expected.Append(soundA);

    rig.song.SetMode(kModePlay);
    // In whole blocks, the last before the switch among them.
    StereoSignal heard = rig.Render((kBar / kBlock - 1) * kBlock);
    rig.SetPumpsApp(false);
    {
        HeldTreeLock held;
        heard.Append(rig.Render(4 * kBlock));
        ASSERT_EQ(rig.switcher.GetPlayingRiff(), &a);
        held.LetGo();
        EXPECT_FALSE(held.RanOut()) << "A block waited for the tree lock.";
    }
    {
        const DAudioTurn turn;
        AudioNoticeOutbox::SendWhileTreeIsFree();
    }
    rig.PumpEngine();
    rig.SetPumpsApp(true);
    heard.Append(rig.Render(kBar));
    EXPECT_EQ(FirstDifference(FromItsStart(heard, expected), expected, kTolerance), -1);
}

// A layer gives nothing once its riff stops, but the riff's own strip is given the exact silence of its mixer.
TEST(SongPlay, AStoppedRiffHasItsEffectsClearedOnceTheirTailsAreOutSoThatItsStartHasNothingToClear)
{
    const std::pair<const char*, DRiffLayerBay* (*)(DRiffBay&)> strips[] = {
        {"a layer", [](DRiffBay& riff) { return riff.GetLayer(0); }},
        {"the riff's own strip", [](DRiffBay& riff) { return riff.GetEffectLayer(); }},
    };
    for (const auto& [name, strip] : strips) {
        SCOPED_TRACE(name);
        SongRig rig(128);
        DRiffBay& a = rig.NewRiff("riff1");
        DEffectBay* echo = PlayABarThroughAnEcho(rig, a, strip);
        EXPECT_FALSE(echo->IsCleared()); // Its tail rings on after the stop.

        EXPECT_TRUE(rig.RunUntil([&] { return echo->IsCleared(); }));
        rig.loop.SetMode(kModePlay);
        rig.RunBlocks(2);
        EXPECT_FALSE(echo->IsCleared());
    }
}

// Once its effects fall quiet, a layer of a riff that stands still is passed over. A value set meanwhile holds from the
// layer's first block when it wakes, to the bit, as it would have: a ramp from the old value there would be heard.
TEST(SongPlay, ALayerPassedOverWhileItsRiffStandsStillWakesWithTheValuesSetMeanwhile)
{
    SongRig rig(128);
    DRiffBay& a = rig.NewRiff("riff1");
    const StereoSignal loud = FillWithNoise(rig, a, 1);
    DRiffLayerBay& layer = *a.GetLayer(0);
    rig.RunBlocks(4);
    EXPECT_TRUE(layer.Rests());

    layer.FindNode<DControlBay>("gain")->SetValue(0.5f);
    rig.RunBlocks(4);
    rig.loop.SetMode(kModePlay);
    const StereoSignal heard = rig.Render(loud.Frames() + 4 * 128);
    StereoSignal expected = loud;
    for (std::vector<float>* channel : {&expected.left, &expected.right})
        for (float& sample : *channel)
            sample *= 0.5f;
    EXPECT_EQ(FirstDifference(FromItsStart(heard, expected), expected, 0.0f), -1);
}

// Switching an effect off waits for two of its blocks before its work is freed, and a layer that is passed over has
// none to give.
TEST(SongPlay, AnEffectSwitchedOffWhileItsLayerIsPassedOverIsFreed)
{
    SongRig rig(128);
    DRiffBay& a = rig.NewRiff("riff1");
    DEffectBay* echo = PlayABarThroughAnEcho(rig, a);
    EXPECT_TRUE(rig.RunUntil([&] { return echo->IsCleared(); }));
    rig.RunBlocks(2);
    EXPECT_TRUE(a.GetLayer(0)->Rests());

    echo->SetBypass(true);
    EXPECT_TRUE(rig.RunUntil([&] { return !echo->IsAllocated(); }));
}

/// A riff played through an echo and stopped: its tail, a stretch of rest with a change made in the middle of it, and a
/// start from there in the mode given, block by block; a take is recorded from noise. To walk every bay of the riff in
/// every block, the engine is told news after each one, which no riff that rests as a whole sleeps through.
struct TailAndStart {
    StereoSignal heard;
    int blocksRested = 0;
};

TailAndStart PlayTailRestAndStart(bool walkEveryBay, const std::function<void(DRiffBay&)>& meanwhile,
                                  const std::string& mode)
{
    constexpr int kBlock = 128;
    constexpr int kTailBlocks = 1200;
    constexpr int kRestBlocks = 40;
    SongRig rig(kBlock);
    DRiffBay& riff = rig.NewRiff("riff1");
    PlayABarThroughAnEcho(rig, riff);
    TailAndStart run;
    const auto play = [&](int blocks) {
        for (int block = 0; block < blocks; ++block) {
            run.heard.Append(rig.Render(kBlock));
            if (walkEveryBay)
                rig.Engine().NoteNews();
            run.blocksRested += riff.Rests() ? 1 : 0;
        }
    };
    play(kTailBlocks);
    meanwhile(riff);
    play(kRestBlocks);
    rig.SetInput(StereoSignal::Noise(kBar, 0.3f, 2));
    rig.loop.SetMode(mode);
    play(static_cast<int>(2 * kBar / kBlock));
    EXPECT_EQ(riff.GetRecorder()->CountActiveLayers(), mode == kModeRecord ? 2 : 1);
    return run;
}

// A riff that stands still is passed over as a whole once its tail has died away, and sounds to the bit as it would
// have: a change made while it rests wakes it, and its next start begins where the walk of every bay would have.
TEST(SongPlay, ARiffPassedOverAsAWholeWhileItStandsStillSoundsAsIfEveryBayHadRun)
{
    struct Case {
        const char* name;
        std::function<void(DRiffBay&)> change;
        const char* mode = kModePlay;
    };
    const Case cases[] = {
        {"nothing", [](DRiffBay&) {}},
        {"its gain", [](DRiffBay& riff) { riff.FindNode<DControlBay>("riffgain")->SetValue(0.5f); }},
        {"its own strip's reverb switched on",
         [](DRiffBay& riff) { riff.GetEffectLayer()->FindNode<DEffectBay>("Reverb")->SetBypass(false); }},
        {"a layer's echo switched off",
         [](DRiffBay& riff) { riff.GetLayer(0)->FindNode<DEffectBay>("Echo")->SetBypass(true); }},
        {"nothing, and a take begins", [](DRiffBay&) {}, kModeRecord},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TailAndStart walked = PlayTailRestAndStart(/*walkEveryBay=*/true, test.change, test.mode);
        const TailAndStart passed = PlayTailRestAndStart(/*walkEveryBay=*/false, test.change, test.mode);
        EXPECT_EQ(walked.blocksRested, 0);
        EXPECT_GT(passed.blocksRested, 100);
        EXPECT_GT(walked.heard.Slice(0, 4410).Peak(), 0.01f) << "The echo's tail rings after the stop.";
        EXPECT_GT(walked.heard.Slice(walked.heard.Frames() - kBar, kBar).Peak(), 0.1f) << "The start plays the take.";
        EXPECT_EQ(FirstDifference(passed.heard, walked.heard, 0.0f), -1);
    }
}

TEST(SongPlay, AnEmptySongDoesNotStart)
{
    SongRig rig;
    rig.NewRiff("riff1");
    rig.song.SetMode(kModePlay);
    rig.RunBlocks();
    EXPECT_TRUE(rig.song.IsStopped());
    EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Stopped);
}

TEST(SongPlay, FastForwardAndRewindGoEditByEdit)
{
    SongRig rig;
    DRiffBay& a = rig.NewRiff("riff1");
    rig.Arrange({&a, &a, &a});
    const std::tuple<int64_t, const char*, int64_t> cases[] = {
        {0, kCmdFastForward, kBar},       {kBar + 5, kCmdFastForward, 2 * kBar},
        {kBar + 100, kCmdRewind, 0},      {2 * kBar + kBar / 3, kCmdRewind, 2 * kBar},
        {2 * kBar + 9, kCmdRewind, kBar}, {3 * kBar - 9, kCmdRewind, 2 * kBar},
    };
    for (const auto& [from, command, to] : cases) {
        rig.switcher.PostSongPosition(from);
        rig.Command(command);
        EXPECT_EQ(rig.song.GetSamplePosition(), to) << command << " from " << from;
    }
}

TEST(SongPlay, EveryPlayCuesTheNextRiffAheadOfItsSwitch)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    rig.Arrange({&a, &b});
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE(play);
        rig.song.SetMode(kModePlay);
        rig.Render(kBar / 2);
        // Cued, it waits before its start with its layers read in, and needs no disk at the switch.
        EXPECT_LT(b.GetTransport()->GetSamplePosition(), 0);
        rig.Stop();

        // Looped on its own, it is no longer where the cue had put it.
        rig.switcher.PostSelectRiff(&b);
        rig.loop.SetMode(kModePlay);
        rig.RunBlocks();
        rig.Stop();
        EXPECT_GE(b.GetTransport()->GetSamplePosition(), 0);
    }
}

TEST(SongPlay, TheMusicGoesOnWhileEarlierEditsComeAndGo)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    rig.Arrange({&a, &a, &b});
    rig.switcher.PostSongPosition(2 * kBar + 500);
    rig.song.SetMode(kModePlay);
    rig.RunBlocks();
    const int64_t position = rig.song.GetSamplePosition();
    rig.Insert(a, 0);
    EXPECT_EQ(rig.song.GetSamplePosition(), position + kBar);
    rig.Send(MakeMessage(kMsgRemoveSongEdit, {{kKeyRiff, &a}, {kKeyEditStart, 0}}));
    EXPECT_EQ(rig.song.GetSamplePosition(), position);
    EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Song);
}

TEST(SongPlay, SelectingTheRiffThatPlaysLoopsIt)
{
    SongRig rig;
    DRiffBay& a = rig.NewRiff("riff1");
    const StereoSignal sound = FillWithNoise(rig, a, 1);
    rig.Arrange({&a});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(5);
    rig.switcher.PostSelectRiff(&a);
    // It begins again in silence, once its layers are ready at its start, and goes round.
    StereoSignal twice = sound;
    twice.Append(sound);
    EXPECT_EQ(FirstDifference(FromItsStart(rig.Render(3 * kBar), twice), twice, kTolerance), -1);
    EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Loop);
}

// On a loaded machine the audio thread has time for a message or so before each block, and a start's notices reach the
// switcher blocks after the riff has begun to move. The riff's drummer plays from its transport, and its takes go where
// its recorder is: however late the notices, the two must not part.
TEST(SongPlay, ARiffWhoseStartIsHeardBlocksLateKeepsItsTransportWhereItsRecorderIs)
{
    constexpr int kBlock = 64;
    // A deadline that has passed already: the turn handles one message, and leaves the rest to the next.
    constexpr std::chrono::steady_clock::time_point kTimeForOneMessage{};
    for (const std::string_view command : {kCmdPlayToggle, kCmdRecordToggle}) {
        SCOPED_TRACE(command);
        SongRig rig(kBlock);
        DRiffBay& a = rig.NewRiff("riff1");
        FillWithNoise(rig, a, 1);
        rig.SetPumpsApp(false);
        rig.switcher.SendMessage(&rig.switcher, MakeCommand(command));
        for (int block = 0; block < 16; ++block) {
            {
                const DAudioTurn turn;
                AudioNoticeOutbox::SendWhileTreeIsFree();
                rig.Engine().GetEngineLoop().ProcessMessagesWhileTreeIsFree(kTimeForOneMessage);
            }
            const HeldTreeLock held;
            rig.RunBlocks();
        }
        rig.SetPumpsApp(true);
        rig.Settle();
        ASSERT_GT(a.GetRecorder()->GetPlayPosition(), 0);
        EXPECT_EQ(a.GetTransport()->GetSamplePosition(), a.GetRecorder()->GetPlayPosition());
    }
}

// A riff at rest has its layers ready where it will start, so that choosing it, while the song plays or another riff
// loops, reads no file on the audio thread, which the audio thread watch would report.
TEST(SongPlay, ARiffChosenWhileAnotherPlaysStartsFromLayersThatAreReady)
{
    SongRig rig(128);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2"), &unplayed = rig.NewRiff("riff3");
    std::map<DRiffBay*, StereoSignal> sounds;
    unsigned seed = 0;
    for (DRiffBay* riff : {&a, &b, &unplayed}) {
        for (int layer = 0; layer < kLayersPerRiff; ++layer)
            rig.Record(*riff, StereoSignal::Noise(kBar, 0.03f, ++seed));
        ASSERT_EQ(riff->GetRecorder()->CountActiveLayers(), size_t{kLayersPerRiff});
        rig.loop.SetMode(kModePlay);
        sounds[riff] = rig.Render(kBar);
        rig.Stop();
    }
    rig.Arrange({&a, &b, &a, &b});
    rig.song.SetMode(kModePlay);
    rig.Render(kBar + kBar / 2);

    // The first leaves the song, whose last riff sounds on to its end; the second is that riff.
    for (DRiffBay* chosen : {&unplayed, &a}) {
        SCOPED_TRACE(chosen->Name());
        rig.switcher.PostSelectRiff(chosen);
        EXPECT_EQ(FirstDifference(rig.Render(kBar), sounds[chosen], kTolerance), -1);
        EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Loop);
    }
}

// A start may come before the file loop has primed the riff where it begins: as under a heavy load just after a take,
// or where the riff was not at rest. It waits for the file loop, rather than read the layers on the audio thread, which
// the watch would report, and then plays from where it was to begin.
TEST(SongPlay, AStartThatComesBeforeTheFileLoopWaitsForItAndPlaysFromWhereItBegins)
{
    constexpr int64_t kMiddle = kBar / 2;
    struct Case {
        const char* name;
        bool onTape;
        int64_t begins;
        std::function<void(SongRig&, DRiffBay&)> prepare;
        std::function<void(SongRig&, DRiffBay&)> start;
    };
    const auto nothing = [](SongRig&, DRiffBay&) {};
    const auto loopIt = [](SongRig& rig, DRiffBay&) {
        rig.loop.SetMode(kModePlay);
        rig.Render(kMiddle);
    };
    const auto playTheSong = [](SongRig& rig, DRiffBay& riff) {
        rig.Arrange({&riff, &riff});
        rig.song.SetMode(kModePlay);
        rig.Render(kMiddle);
    };
    const auto choose = [](SongRig& rig, DRiffBay& riff) { rig.switcher.PostSelectRiff(&riff); };
    const auto startWithinTheSong = [](SongRig& rig, DRiffBay& riff) {
        if (riff.IsSongLayersRiff())
            rig.switcher.PostSelectRiff(&riff);
        rig.switcher.PostSongPosition(kMiddle);
        (riff.IsSongLayersRiff() ? rig.loop : rig.song).SetMode(kModePlay);
    };
    const Case cases[] = {
        {"looped where it rests", false, kMiddle, nothing,
         [](SongRig& rig, DRiffBay& riff) {
             riff.SetPosition(kPrimeLater, kMiddle);
             rig.loop.SetMode(kModePlay);
         }},
        {"chosen while it loops", false, 0, loopIt, choose},
        {"chosen while the song plays it", false, 0, playTheSong, choose},
        {"in a song started within its edit", false, kMiddle,
         [](SongRig& rig, DRiffBay& riff) { rig.Arrange({&riff}); }, startWithinTheSong},
        {"on tape played from within", true, kMiddle, nothing, startWithinTheSong},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SongRig rig(128);
        DRiffBay& plain = rig.NewRiff("riff1");
        if (test.onTape)
            rig.Arrange({&plain}); // Tape play needs a song.
        DRiffBay& riff = test.onTape ? rig.NewSongLayers() : plain;
        const StereoSignal sound = FillWithNoise(rig, riff, 7);
        test.prepare(rig, riff);

        rig.HoldDrivenLoop(rig.FileLoop(), true);
        test.start(rig, riff);
        EXPECT_EQ(rig.Render(kBar / 8).Peak(), 0.0f);
        rig.HoldDrivenLoop(rig.FileLoop(), false);
        const StereoSignal rest = sound.Slice(test.begins, kBar - test.begins);
        EXPECT_EQ(FirstDifference(FromItsStart(rig.Render(kBar + kBar / 4), rest), rest, kTolerance), -1);
    }
}

// Right after a riff shorter than two blocks there is no time to cue the next. The one before it, which sounded on,
// had just been rewound, and the switch back to it read its layers on the audio thread.
TEST(SongPlay, ASwitchThatHadNoTimeForACueReadsNoLayersOnTheAudioThread)
{
    constexpr int kBlock = 4096;
    SongRig rig(kBlock);
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {240000, 1, 16, 1});
    ASSERT_LT(b.GetTransport()->LengthInSamples(), 2 * kBlock);
    FillWithNoise(rig, a, 1);
    rig.Arrange({&a, &b, &a});
    rig.song.SetMode(kModePlay);
    rig.Render(kBar - 2 * kBlock);

    // The disk is slow meanwhile.
    rig.HoldDrivenLoop(rig.FileLoop(), true);
    rig.Render(4 * kBlock);
    EXPECT_EQ(rig.switcher.GetPlayingRiff(), &a);
    rig.HoldDrivenLoop(rig.FileLoop(), false);
    EXPECT_GT(rig.Render(kBar / 2).Peak(), 0.1f);
}

// Neither the song taking over from tape play, whose riffs already play where it begins, nor a start that has waited
// too long for the file loop, reads layers on the audio thread.
TEST(SongPlay, AStartThatDoesNotWaitForTheFileLoopReadsNoLayers)
{
    for (const bool fromTape : {true, false}) {
        SCOPED_TRACE(fromTape ? "from tape play" : "having waited too long");
        SongRig rig(128);
        DRiffBay& riff = rig.NewRiff("riff1");
        FillWithNoise(rig, riff, 1);
        rig.Arrange({&riff, &riff});
        DRiffBay& tape = rig.NewSongLayers();
        FillWithNoise(rig, tape, 2);
        rig.switcher.PostSelectRiff(fromTape ? &tape : &riff);
        rig.switcher.PostSongPosition(kBar / 2);
        if (fromTape) {
            rig.loop.SetMode(kModePlay);
            rig.Render(kBar / 4);
        }

        rig.HoldDrivenLoop(rig.FileLoop(), true);
        rig.song.SetMode(kModePlay);
        const StereoSignal held = rig.Render(kBar / 2);
        EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Song);
        if (fromTape) {
            EXPECT_GT(held.Slice(held.Frames() - kBar / 8, kBar / 8).Peak(), 0.1f);
        }
        rig.HoldDrivenLoop(rig.FileLoop(), false);
        EXPECT_GT(rig.Render(kBar / 4).Peak(), 0.1f);
    }
}

// Nobody hears a mix-down wait: it renders the song from its first frame, however far the file loop is behind.
TEST(SongPlay, AMixDownBeginsWithTheSongEvenWhereItsRiffRestsElsewhere)
{
    SongRig rig(1024);
    DRiffBay& riff = rig.NewRiff("riff1");
    const StereoSignal sound = FillWithNoise(rig, riff, 7);
    rig.Arrange({&riff});
    riff.SetPosition(kPrimeLater, kBar / 2);
    rig.PumpApp();

    MemoryAudioFile mix;
    rig.StartMixdown(rig.song, mix, kBar);
    ASSERT_EQ(rig.FinishMixdown(), kMsgMixdownFinished);
    EXPECT_EQ(FirstDifference(mix.signal, sound, kTolerance), -1);
}

TEST(SongPlay, SongLayersLengthenTheSongAndCanBeMuted)
{
    SongRig rig(441);
    DRiffBay &a = rig.NewRiff("riff1"), &layers = rig.NewSongLayers();
    rig.Arrange({&a});
    rig.Record(layers, StereoSignal::Noise(5 * kBar, 0.3f));
    EXPECT_EQ(rig.switcher.UpdateSongLength(), 5 * kBar);
    EXPECT_GE(rig.song.LengthInSamples(), 5 * kBar);

    rig.song.SetMode(kModePlay);
    EXPECT_GT(rig.Render(5 * kBar).Slice(5 * kBar - 500, 400).Peak(), 0.1f);
    rig.Stop();

    auto* mute = rig.switcher.FindNode<DControlStringNode>("tapemute");
    mute->SetValue(kSwitchOn);
    rig.song.SetMode(kModePlay);
    EXPECT_EQ(rig.Render(kBar).Peak(), 0.0f);
}

// The song layers are parked at once at a stop, and their take still waits for the round trip that was on its way.
TEST(SongPlay, SongLayersStoppedInTheMiddleOfATakeKeepItsLastRoundTrip)
{
    constexpr int kBlock = 441;
    constexpr int kLatency = 3000;
    constexpr int64_t kPlayed = 2 * kBar + kBar / 2;
    SongRig rig(kBlock);
    rig.SetLatency(kLatency / 4, kLatency - kLatency / 4);
    DRiffBay &a = rig.NewRiff("riff1"), &layers = rig.NewSongLayers();
    rig.Arrange({&a});
    rig.SetInput(StereoSignal::Noise(kPlayed + 2 * kLatency, 0.3f));

    rig.switcher.PostSelectRiff(&layers);
    rig.Settle();
    rig.loop.SetMode(kModeRecord);
    rig.Render(kPlayed);
    rig.Stop();
    ASSERT_TRUE(layers.IsSuspended());
    rig.RunBlocks(kLatency / kBlock + 2);

    const DRiffRecorderBay& recorder = *layers.GetRecorder();
    EXPECT_EQ(recorder.GetRecordingSlot(), DRiffRecorderBay::kNoSlot);
    EXPECT_EQ(recorder.GetLayerSlot(0)->length, kPlayed);
}

TEST(CountIn, TheTakeBeginsExactlyTwoBarsAfterTheCount)
{
    // 441 divides the count, so that the switch falls between two blocks.
    for (const int block : {64, 441, 512, 4096}) {
        SCOPED_TRACE(block);
        SongRig rig(block);
        DRiffBay& a = rig.NewRiff("riff1");
        const StereoSignal played = StereoSignal::Noise(kBar, 0.3f, 1);
        DRiffBay& plain = rig.NewRiff("riff2");
        const StereoSignal expected = FillWithNoise(rig, plain, 1);

        a.LeadInNode().SetValue(kLeadInMetronome);
        StereoSignal input = StereoSignal::Constant(block + 2 * kBar, 0.9f, 0.9f); // The count begins in block two.
        input.Append(played);
        rig.Record(a, input);

        EXPECT_EQ(a.GetRecorder()->CountActiveLayers(), 1u);
        EXPECT_EQ(rig.AppMessages().Last(kMsgPushStatus)->StringOr(kKeyStatus), "LEAD IN");
        rig.Command(kCmdPlayToggle);
        EXPECT_EQ(FirstDifference(rig.Render(kBar), expected, kTolerance), -1);
    }
}

TEST(CountIn, ACountThatIsStoppedAfterTheCueLeavesNothingBehind)
{
    SongRig rig;
    DRiffBay& a = rig.NewRiff("riff1");
    a.LeadInNode().SetValue(kLeadInMetronome);
    rig.Command(kCmdRecordToggle);
    rig.Render(2 * kBar - 5000);
    EXPECT_EQ(rig.switcher.GetPlayingRiff(), rig.switcher.GetLeadInRiff());
    rig.Command(kCmdRecordToggle);

    EXPECT_EQ(rig.switcher.GetPlayState(), PlayState::Stopped);
    EXPECT_EQ(rig.switcher.GetPlayingRiff(), &a);
    EXPECT_EQ(a.GetTransport()->GetSamplePosition(), 0);
    EXPECT_EQ(rig.loop.GetLength(), 1);
    EXPECT_EQ(rig.AppMessages().Last(kMsgRecordSettings)->Int64Or(kKeyRecordMinimum, 0), kBar * 4 * kLayersPerRiff);
}

// The song's stop would prepare it for the riff that the song had reached, only for the choice to prepare it again.
TEST(CountIn, ARiffChosenWhileTheSongPlaysHasItsLeadInPreparedOnce)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {200000, 4, 4, 1});
    DRiffBay& chosen = rig.NewRiff("riff3", {300000, 4, 4, 1});
    rig.Arrange({&a, &b});
    rig.song.SetMode(kModePlay);
    rig.Render(kBar + kBar / 2);
    ASSERT_EQ(rig.switcher.GetCurrentRiff(), &b);

    DNode& tempo = rig.switcher.GetLeadInRiff()->GetTransport()->TempoNode();
    MessageRecorder watcher;
    tempo.AddObserver(&watcher);
    rig.switcher.PostSelectRiff(&chosen);
    rig.RunBlocks(2);
    std::vector<int64_t> tempos;
    for (const DMessagePtr& notice : watcher.Messages())
        if (const auto value = notice->FindInt64(tempo.Path()))
            tempos.push_back(*value);
    EXPECT_EQ(tempos, std::vector<int64_t>{300000});
    tempo.RemoveObserver(&watcher);
}

/// What the audio thread's turns take from the heap and give back to it, from a change made on this thread until the
/// main thread and the loaders have done their part of it, in between.
HeapUse AudioThreadHeapUseOf(SongRig& rig, const std::function<void()>& change)
{
    constexpr int kTurns = 20;
    rig.SetPumpsApp(false);
    change();
    HeapUse use;
    for (int turn = 0; turn < kTurns; ++turn) {
        use += CountHeapUse([&] { rig.RunBlocks(); });
        rig.PumpApp();
    }
    rig.SetPumpsApp(true);
    return use;
}

/// The levels of the pulses of a count of two bars, each an even beat after the one before.
std::vector<int> CountedLevels(const StereoSignal& heard)
{
    constexpr int64_t kBeat = kBar / 4;
    const std::vector<Pulse> pulses = FindPulses(heard.left);
    std::vector<int> levels;
    for (const Pulse& pulse : pulses)
        if (pulse.frame == pulses.front().frame + static_cast<int64_t>(levels.size()) * kBeat)
            levels.push_back(pulse.level);
    return levels;
}

// Copying the riff's tempo, metronome and drums into the lead-in riff, on the audio thread, cost some two hundred
// allocations and as many frees at every choice of lead-in, metronome sound or drum part at rest.
TEST(CountIn, TheLeadInIsPreparedAwayFromTheAudioThreadAndCountsWithTheLatestChoice)
{
    const std::string folder = MakeScratchFolder();
    WritePulseParts(folder, {{"Soft", {{10}, {11, 50, "fill"}}}, {"Loud", {{40}, {41, 50, "fill"}}}});
    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(folder + '/');
    const std::vector<int> loud = {41, 40, 40, 40, 41, 40, 40, 40};

    // Settled before the click, or chosen with it, when the count waits for the lead-in.
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "chosen with the click");
        SongRig rig(128);
        DRiffBay& riff = rig.NewRiff("riff1");
        DControlStringNode& sound = riff.GetMetronome()->PartNode();
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"the lead-in", [&] { riff.LeadInNode().SetValue(kLeadInDrummerPart); }},
            {"the metronome's sound", [&] { sound.SetValue("Soft"); }},
            {"the metronome's sound again", [&] { sound.SetValue("Loud"); }},
        };
        for (const auto& [change, make] : changes)
            EXPECT_EQ(AudioThreadHeapUseOf(rig, make), HeapUse{}) << change;

        riff.LeadInNode().SetValue(kLeadInMetronome);
        if (settled)
            rig.Settle();
        // The main thread is busy for the first blocks.
        rig.SetPumpsApp(false);
        rig.loop.SetMode(kModeRecord);
        StereoSignal heard = rig.Render(40 * 128);
        rig.SetPumpsApp(true);
        heard.Append(rig.Render(2 * kBar + kBar / 2));
        EXPECT_EQ(CountedLevels(heard), loud);
    }
}

TEST(CountIn, TheCountingRiffIsFoundByItsTitleAndIsRecordedOnToo)
{
    SongRig rig;
    DRiffBay &gone = rig.NewRiff("riff1"), &intro = rig.NewRiff("riff2", {200000, 3, 4, 2});
    DRiffBay &other = rig.NewRiff("riff3"), &verse = rig.NewRiff("riff4");
    verse.LeadInNode().SetValue("riff2");
    rig.switcher.PostRemoveRiff(&gone, kLocalOrigin);

    rig.Record(verse, StereoSignal::Noise(512 + intro.GetTransport()->LengthInSamples() + kBar));
    EXPECT_EQ(intro.GetRecordedLength(), intro.GetTransport()->LengthInSamples());
    EXPECT_EQ(verse.GetRecordedLength(), kBar);
    EXPECT_EQ(other.GetRecordedLength(), 0);
}

// The counting riff sounds from the block after the click, and read its layers there, on the audio thread, when they
// were not ready at its start.
TEST(CountIn, ACountingRiffThatRestsElsewhereWaitsForItsLayers)
{
    SongRig rig;
    DRiffBay &intro = rig.NewRiff("riff1", {200000, 3, 4, 2}), &verse = rig.NewRiff("riff2");
    FillWithNoise(rig, intro, 1);
    verse.LeadInNode().SetValue("riff1");
    rig.switcher.PostSelectRiff(&verse);
    rig.Settle();
    intro.SetPosition(kPrimeLater, kBar / 2);
    rig.Settle();

    const int64_t slack = 8 * rig.BlockFrames();
    rig.Record(verse, StereoSignal::Noise(slack + intro.GetTransport()->LengthInSamples() + kBar));
    EXPECT_EQ(intro.GetRecorder()->CountActiveLayers(), 2u);
    EXPECT_EQ(verse.GetRecordedLength(), kBar);
}

} // namespace
} // namespace marrowfen::test
