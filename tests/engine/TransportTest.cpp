/*
 * Checks a transport's arithmetic between bars, beats, ticks, samples and seconds, its position,
 * its modes and what it tells its watchers. The fixture's looper neither runs nor is driven at
 * first, so notices arrive before a setter returns; tests that drive it by hand leave them waiting
 * until ProcessMessages. The expected numbers rest on the starting state: eight bars of 4/4 at 120
 * beats a minute and 44100 samples a second. The last test runs a whole engine rig, where a block
 * has to send its notices while another thread holds the tree lock.
 */
#include <gmock/gmock.h>

#include <thread>

#include "engine/transport/DTransportNode.h"
#include "engine/transport/DTransportWatcher.h"
#include "foundation/DLooper.h"
#include "foundation/DThread.h"
#include "foundation/Format.h"
#include "foundation/TreeLock.h"
#include "support/engine/EngineRig.h"
#include "support/engine/SignalBays.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen {
namespace {

using testing::ElementsAre;

constexpr int64_t kBarTicks = 4 * kTicksPerQuarterNote;
// One bar of 4/4 at 120 beats a minute lasts two seconds, 2 * 44100 samples.
constexpr int64_t kBarSamples = 88200;

// Writes down each callback as a word in calls, so that a test can compare both what was heard and
// in which order. Notices come in through TargetValueChanged, and HandleTransportMessage sorts
// them into the callbacks.
class Follower : public DNode, public DTransportWatcher {
public:
    Follower() : DNode("follower") {}

    void TargetValueChanged(const DMessagePtr& message) override { HandleTransportMessage(message); }
    void TransportChanged() override { calls.push_back("changed"); }
    void TransportLocked() override { calls.push_back("locked"); }
    void TransportUnlocked() override { calls.push_back("unlocked"); }
    void TempoChanged(int64_t tempo) override { calls.push_back(Format("tempo %d", tempo)); }
    void TimeSignatureChanged(int64_t top, int64_t bottom) override { calls.push_back(Format("%d/%d", top, bottom)); }
    void LengthChanged(int64_t bars) override { calls.push_back(Format("bars %d", bars)); }
    void PositionChanged(int64_t ticks) override { calls.push_back(Format("at %d", ticks)); }
    void TransportStopped() override { calls.push_back("stop"); }
    void TransportPlaying() override { calls.push_back("play"); }
    void TransportRecording() override { calls.push_back("record"); }
    void TransportArmed() override { calls.push_back("armed"); }
    void TransportSeeking() override { calls.push_back("seek"); }
    void LoopModeChanged(bool on) override { calls.push_back(on ? "loop" : "once"); }

    std::vector<std::string> calls;
};

class TransportTest : public testing::Test {
protected:
    TransportTest()
    {
        loop.AddChild(transport);
        loop.AddChild(song);
    }

    std::pair<int64_t, int64_t> Position() const
    {
        return {transport.GetSamplePosition(), transport.GetTickPosition()};
    }
    static std::pair<int64_t, int64_t> At(int64_t samples, int64_t ticks) { return {samples, ticks}; }

    DLooper loop{"lb"};
    DTransportNode transport{"tp", 44100, true, kMaximumBars};
    // Unlike transport, song is built with false as its third argument: Advance moves its samples
    // but leaves its ticks at 0.
    DTransportNode song{"song", 44100, false, kMaximumBars};
};

TEST_F(TransportTest, MeasuresItsLength)
{
    EXPECT_EQ(transport.LengthInBeats(), 32);
    EXPECT_EQ(transport.LengthInTicks(), 8 * kBarTicks);
    EXPECT_EQ(transport.LengthInSeconds(), 16.0);
    EXPECT_EQ(transport.LengthInSamples(), 705600);
    EXPECT_EQ(transport.SamplesToTicks(44100), 30720);
    EXPECT_EQ(transport.TicksToSamples(15360), 22050);

    transport.SetLength(1);
    transport.SetTimeSignature(7, 8);
    EXPECT_EQ(transport.LengthInTicks(), 53760);
}

// A bar is often not a whole number of samples, so the way back from samples to bars must forgive
// the rounding or it would lose a bar. ASSERT stops at the first failure, as the loops could
// otherwise print thousands.
TEST_F(TransportTest, ALengthSurvivesTheTripThroughSamples)
{
    for (int64_t tempo = kMinimumTempo; tempo <= kMaximumTempo; tempo += 4999)
        for (int64_t numerator = 1; numerator <= kMaximumNumerator; ++numerator)
            for (const int64_t denominator : {1, 3, 4, 8, 64})
                for (const int64_t bars : {0, 1, 8, 959}) {
                    song.SetTempo(tempo);
                    song.SetTimeSignature(numerator, denominator);
                    song.SetLength(bars);
                    song.SetLengthFromSamples(song.LengthInSamples());
                    ASSERT_EQ(song.GetLength(), bars) << tempo << " " << numerator << "/" << denominator;
                }
}

TEST_F(TransportTest, ASongOfWholeRiffsKeepsItsLastBarButAPartBarDoesNotCount)
{
    for (int64_t tempo = 60000; tempo <= 200000; tempo += 1000) {
        transport.SetTempo(tempo);
        song.SetTempo(tempo);
        // At 61 beats a minute a riff of eight bars is 1388065.57 samples. Its length in whole
        // samples is off by less than one, and twelve of them by less than 12, which must still
        // give 96 bars. A riff that is 100 samples short must not be rounded up to 8.
        song.SetLengthFromSamples(12 * transport.LengthInSamples());
        ASSERT_EQ(song.GetLength(), 96) << tempo;
        song.SetLengthFromSamples(transport.LengthInSamples() - 100);
        ASSERT_EQ(song.GetLength(), 7) << tempo;
    }
}

TEST_F(TransportTest, AdvancesAndWrapsWithoutAllocating)
{
    transport.SetSamplePosition(705000);
    EXPECT_EQ(test::CountAllocations([&] { transport.Advance(1024); }), 0u);
    // 705000 + 1024 is 424 past the end at 705600. 424 samples are 295.4 ticks, and the delta is
    // the whole step of 713.3 ticks, not the jump back to the start.
    EXPECT_EQ(Position(), At(424, 295));
    EXPECT_EQ(transport.GetTickDelta(), 713);

    transport.SetLoop(false);
    transport.SetSamplePosition(8 * kBarSamples);
    transport.Advance(kBarSamples);
    EXPECT_EQ(Position(), At(9 * kBarSamples, 9 * kBarTicks));

    song.Advance(9 * kBarSamples);
    EXPECT_EQ(song.GetSamplePosition(), 9 * kBarSamples);
    EXPECT_EQ(song.GetTickPosition(), 0);
}

TEST_F(TransportTest, KeepsItsPlaceInTheMusic)
{
    transport.SetTickPosition(5 * kBarTicks);
    // Five bars in is one bar into the second round of a riff of four.
    transport.LengthNode().SetValue(4);
    EXPECT_EQ(Position(), At(kBarSamples, kBarTicks));
    // The place in ticks is kept and the samples follow from it: a bar now lasts four seconds.
    transport.SetTempo(60000);
    EXPECT_EQ(Position(), At(2 * kBarSamples, kBarTicks));

    // Also when a block runs before the tempo's notice has arrived.
    loop.SetDrivenExternally(true);
    transport.SetTempo(120000);
    // The position must be turned to the new tempo before the step, which gives 88200 + 88200.
    // Stepping on from the old 176400 would end at 264600.
    transport.Advance(kBarSamples);
    loop.ProcessMessages();
    EXPECT_EQ(Position(), At(2 * kBarSamples, 2 * kBarTicks));
}

TEST_F(TransportTest, LockingHoldsTheSettingsAndAFixedLengthOutlastsIt)
{
    transport.SetLengthFixed(true);
    transport.Lock();
    transport.SetTempo(90000);
    transport.NumeratorNode().SetValue(3);
    EXPECT_EQ(transport.LengthInSamples(), 8 * kBarSamples);

    transport.Unlock();
    transport.SetTempo(60000);
    transport.SetLength(2);
    // Eight bars at half the first tempo: the new tempo was taken, the length of 2 was not.
    EXPECT_EQ(transport.LengthInSamples(), 16 * kBarSamples);
    transport.SetLengthFixed(false);
    transport.SetLength(2);
    EXPECT_EQ(transport.GetLength(), 2);
}

TEST_F(TransportTest, FlagsFollowTheMode)
{
    const auto flags = [&] {
        return std::tuple(transport.IsStopped(), transport.IsPlaying(), transport.IsRecording());
    };
    transport.SetMode("Armed");
    EXPECT_EQ(flags(), std::tuple(false, false, false));
    transport.ModeNode().SetValue("Record");
    EXPECT_EQ(flags(), std::tuple(false, false, true));

    loop.SetDrivenExternally(true);
    // Nothing processes the loop here, so the flags must change in Play itself and not on its
    // notice.
    transport.Play();
    EXPECT_EQ(flags(), std::tuple(false, true, false));
}

TEST_F(TransportTest, SavesItsSettingsButNotItsMode)
{
    transport.SetTempo(93500);
    transport.SetTimeSignature(6, 8);
    transport.SetLength(3);
    transport.Play();
    const DMessagePtr saved = MakeMessage();
    transport.WriteMeta(saved);
    EXPECT_EQ(saved->Items().size(), 5u);

    saved->ReplaceKeyPrefix(".lb.tp", ".lb.song");
    song.ReadMeta(saved);
    EXPECT_EQ(song.LengthInSamples(), transport.LengthInSamples());
    EXPECT_TRUE(song.IsStopped());
}

TEST_F(TransportTest, BearsWhateverAFileClaims)
{
    // Gives all five settings the same number, then moves and wraps, since a tempo, denominator or
    // length of 0 could end up as a divisor there.
    const auto read = [&](int64_t number) {
        transport.ReadMeta(MakeMessage(kMsgData, {{".lb.tp.tempo", number},
                                                  {".lb.tp.timesignumerator", number},
                                                  {".lb.tp.timesigdenominator", number},
                                                  {".lb.tp.length", number},
                                                  {".lb.tp.samplerate", static_cast<float>(number)}}));
        transport.Advance(512);
        transport.WrapPosition();
    };
    read(-1);
    EXPECT_EQ(transport.LengthInSamples(), 8 * kBarSamples);
    read(0);
    // Zero is taken as a length but not for the other settings: three bars still measure 12 beats
    // below.
    EXPECT_EQ(transport.GetLength(), 0);
    transport.SetLengthFromSamples(3 * kBarSamples);
    EXPECT_EQ(transport.LengthInBeats(), 12);
    read(INT64_MAX);
    EXPECT_EQ(transport.LengthInSamples(), 3 * kBarSamples);
}

TEST_F(TransportTest, TimeStringRoundsFirst)
{
    // Rounding to tenths comes before the split into minutes and seconds. The other way round,
    // 59.96 would read 00:60.0.
    for (const auto& [seconds, text] : {std::pair{5.0, "00:05.0"},
                                        {65.3, "01:05.3"},
                                        {600, "10:00.0"},
                                        {9.96, "00:10.0"},
                                        {59.96, "01:00.0"},
                                        {-1, "00:00.0"}})
        EXPECT_EQ(DTransportNode::TimeString(seconds), text);
}

TEST_F(TransportTest, AWatcherHearsEveryChangeOfItsOwnTransportOnly)
{
    Follower follower;
    follower.Watch(&follower, &transport);
    // Observing song directly brings its notices to the same handler, which must drop them because
    // song is not the transport being watched.
    song.AddObserver(&follower);
    song.SetTempo(50000);
    song.SetTickPosition(1);

    transport.SetTempo(60000);
    transport.SetTimeSignature(3, 8);
    transport.SetLength(2);
    transport.SetSamplePosition(44100);
    transport.SetTickPosition(15360);
    transport.Lock();
    transport.Unlock();
    for (const char* mode : {"Play", "Record", "Armed", "Seek", "Other", "Stop"})
        transport.SetMode(mode);
    transport.SetLoop(false);
    follower.Watch(&follower, nullptr);
    EXPECT_FALSE(transport.HasObservers());
    // Each half of a time signature has its own notice, with 0 for the other half, and the unknown
    // mode Other gives no call. Setting and clearing the watched transport both give "changed".
    EXPECT_THAT(follower.calls, ElementsAre("changed", "tempo 60000", "3/0", "0/8", "bars 2", "at 15360", "locked",
                                            "unlocked", "play", "record", "armed", "seek", "stop", "once", "changed"));
}

TEST_F(TransportTest, AWatcherMayOutliveItsTransport)
{
    Follower follower;
    auto brief = std::make_unique<DTransportNode>("brief", 44100, true, kMaximumBars);
    follower.Watch(&follower, brief.get());
    brief.reset();
    EXPECT_EQ(follower.GetTransport(), nullptr);
}

TEST_F(TransportTest, RunsWhileAnotherThreadChangesIt)
{
    loop.SetDrivenExternally(true);
    std::jthread audio([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            loop.ProcessMessages();
            if (transport.ModeIs(kModePlay))
                transport.Advance(64);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        transport.Play();
        transport.SetTempo(100000 + i);
        transport.SetTickPosition(i);
        transport.Stop();
    }
    // Assigning an empty jthread asks the old one to stop and joins it, so what is left in the
    // queue is this thread's to process.
    audio = {};
    loop.ProcessMessages();
    EXPECT_TRUE(transport.IsStopped());
    // Samples and ticks are both whole numbers, and at about 100 beats a minute one sample is 0.6
    // ticks, so the two may differ by one.
    EXPECT_NEAR(transport.SamplesToTicks(transport.GetSamplePosition()), transport.GetTickPosition(), 1);
}

// The recorder ends a take on the mode's notice, so none may be lost; yet a block that starts or stops a riff must not
// wait while the main thread holds the tree lock. A notice that finds it held waits for the next turn, and the ones
// after it keep their place behind it even once the lock is free.
TEST(TransportNotices, ABlockSendsThemWithoutWaitingForTheTreeAndInOrder)
{
    test::EngineRig rig;
    DTransportNode& transport = rig.Transport();
    Follower follower;
    rig.App().AddChild(follower);
    follower.Watch(&follower, &transport);
    rig.Settle();
    follower.calls.clear();

    std::atomic<bool> due = false, releaseAsked = false, released = false;
    rig.Add<test::FunctionBay>("starter", [&] {
        // Clears due as it reads it, so that only one block starts and stops the transport.
        if (!due.exchange(false))
            return;
        transport.Play();
        releaseAsked = true;
        // Keeps the block here until the lock is free, so that Stop finds it free while the notice
        // of Play may still be waiting.
        while (!released)
            std::this_thread::yield();
        transport.Stop();
    });
    bool askedWhileHeld = false;
    {
        DSemaphore held("held");
        DThread mainThread("main", [&] {
            {
                const DScopedLock atWork(TreeLock());
                held.Signal();
                // Runs out of time if Play waits for the lock, since the block then cannot get as
                // far as releaseAsked.
                askedWhileHeld = test::WaitUntil([&] { return releaseAsked.load(); });
            }
            released = true;
        });
        held.Wait();
        due = true;
        rig.SetPumpsApp(false);
        rig.RunBlocks();
    }
    EXPECT_TRUE(askedWhileHeld);

    rig.SetPumpsApp(true);
    rig.RunBlocks(2);
    rig.Settle();
    EXPECT_THAT(follower.calls, ElementsAre("play", "stop"));
}

} // namespace
} // namespace marrowfen
