/*
 * Runs the engine under several drivers and checks its starts and stops, its messages, its links
 * and its offline renders. One group of tests starts an engine with a test driver and watches the
 * driver's position to see that blocks run. Another sets up a mixer that moves the transport,
 * renders into a file in memory, and uses a trigger bay to act from within a block at a chosen
 * frame. Before reading what a run produced, a test stops audio, waits, or finishes the mixdown.
 */
#include "dsp/TBuffer.h"
#include "engine/DControlBay.h"
#include "engine/DStereoMixerBay.h"
#include "engine/DTestDriverBay.h"
#include "engine/EngineMessages.h"
#include "engine/device/DJuceAudioInputBay.h"
#include "foundation/DThread.h"
#include "foundation/TreeLock.h"
#include "foundation/files/DBufferedFileStream.h"
#include "support/engine/EngineRig.h"
#include "support/engine/MemoryAudioFile.h"
#include "support/engine/ReportedErrors.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <thread>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Long enough for a block that does not wait to run meanwhile.
constexpr int64_t kMainThreadWorkMilliseconds = 300;

class SilentDriver : public testing::Test {
protected:
    SilentDriver()
    {
        driver->SetInterval(0);
        engine.SetDriver(driver);
    }
    // Stops the blocks while both members still exist; the engine is destroyed after this body.
    ~SilentDriver() override { engine.StopAudio(); }

    // The position moves as blocks run, so this is true once it has passed where it stood at the
    // call.
    bool BlocksAreRunning()
    {
        const int64_t before = driver->GetPosition();
        return WaitUntil([&] { return driver->GetPosition() > before; });
    }

    DLooperBay engine{"lb"};
    DTestDriverBay* driver = engine.MakeBay<DTestDriverBay>("testdriverbay");
};

TEST_F(SilentDriver, MessagesKeepTheirOrderThroughEveryChangeOfState)
{
    std::vector<int> handled;
    std::vector<int> sent;
    const auto sendSome = [&] {
        for (int count = 0; count < 20; ++count) {
            sent.push_back(static_cast<int>(sent.size()));
            engine.Post([&handled, number = sent.back()] { handled.push_back(number); });
        }
    };
    driver->SetInterval(2);
    using Change = void (DLooperBay::*)();
    const Change run = &DLooperBay::Run, stop = &DLooperBay::StopAudio, loop = &DLooperBay::RunMessageLoop;
    // Counting from the stopped engine of the fixture, the nine changes lead from each of the
    // three states to each of them, itself included, once.
    for (const Change change : {run, run, stop, loop, loop, run, loop, stop, stop}) {
        sendSome();
        (engine.*change)();
        EXPECT_EQ(engine.IsRunning(), change != stop);
    }
    // The last twenty were posted to an engine already stopped, and the second stop still has to
    // see them handled.
    EXPECT_EQ(handled, sent);
}

TEST_F(SilentDriver, WithoutADriverTheTreeIsReleasedAndTheLoopRunsByItself)
{
    EXPECT_EQ(engine.GetZeroBuffer()->Peak(), 0.0f);
    EXPECT_EQ(engine.GetOneBuffer()->Minimum(), 1.0f);
    EXPECT_EQ(engine.GetOneBuffer()->GetSize(), 512u);

    engine.SetDriver(nullptr);
    EXPECT_EQ(engine.GetZeroBuffer(), nullptr);
    engine.Run();
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(WaitForQueue(engine));
    // The driver that was taken off gets no blocks, though the engine runs.
    EXPECT_EQ(driver->GetPosition(), 0);
}

TEST_F(SilentDriver, AnErrorInABlockStopsAudioWithoutHangingAndAudioCanStartAgain)
{
    ReportedErrors errors;
    // The third fault stops audio from inside a message, where a stop that waited for that message
    // to end would wait forever.
    const std::function<void()> faults[] = {[] { throw DException("broken"); }, [] { throw std::bad_alloc(); },
                                            [&] { engine.StopAudio(); }};
    for (const auto& fault : faults) {
        engine.Run();
        ASSERT_TRUE(BlocksAreRunning());
        engine.Post(fault);
        ASSERT_TRUE(WaitUntil([&] { return !engine.IsRunning(); }));
    }
    // The DException is reported; bad_alloc and the plain stop end the run without a report.
    EXPECT_THAT(errors.Texts(), ElementsAre(HasSubstr("broken")));
}

TEST_F(SilentDriver, LinksMayChangeWhileItRunsByMessageOrFromAnotherThread)
{
    auto* source = engine.MakeBay<SignalSourceBay>("source", StereoSignal::Noise(1000), true);
    auto* mixer = engine.MakeBay<DStereoMixerBay>("mixer", 1, true);
    engine.Connect("mixer", "MixLeft", "testdriverbay", "left");
    engine.Run();

    for (int round = 0; round < 200; ++round) {
        // The left link changes by direct calls from this thread, the right one by messages. In
        // the first round there is nothing to undo, which must pass without an error.
        engine.Disconnect("mixer", "channel0Left");
        engine.Connect("source", "left", "mixer", "channel0Left");
        engine.SendMessage(&engine,
                           MakeMessage(kMsgDisconnectBay, {{kKeyBay, "mixer"}, {kKeyImport, "channel0Right"}}));
        engine.SendMessage(&engine, MakeMessage(kMsgConnectBays, {{kKeyFromBay, "source"},
                                                                  {kKeyExport, "right"},
                                                                  {kKeyToBay, "mixer"},
                                                                  {kKeyImport, "channel0Right"}}));
        std::this_thread::yield();
    }
    // The first advance may come from a block that began before the last change, so a second one
    // is awaited.
    ASSERT_TRUE(WaitForQueue(engine) && BlocksAreRunning() && BlocksAreRunning());
    engine.StopAudio();
    EXPECT_THAT(source->left.Destinations(), ElementsAre(mixer->GetChannel(0)->LeftInput()));
    EXPECT_THAT(source->right.Destinations(), ElementsAre(mixer->GetChannel(0)->RightInput()));
    EXPECT_TRUE(source->right.IsRequested());
}

TEST_F(SilentDriver, PacedByTheClockItNeverRunsAheadOfTime)
{
    constexpr int64_t kFrames = 4410;
    driver->SetPacedByClock(true);
    const int64_t start = Microseconds();
    engine.Run();
    // At 44,100 frames a second, 4410 frames last 100 ms. The extra block allows for a position
    // that is one block ahead, and the check leaves 1 ms of tolerance.
    ASSERT_TRUE(WaitUntil([&] { return driver->GetPosition() >= kFrames + driver->FrameCount(); }));
    EXPECT_GE(Microseconds() - start, 99'000);
}

TEST(Engine, DenormalsAreFlushedInsideABlockOnly)
{
    // Volatile makes the division happen when the program runs. Half of FLT_MIN is a denormal:
    // inside the block it becomes 0, out here it stays above 0. The result starts at 1, so 0 also
    // shows that the bay ran.
    volatile float tiny = FLT_MIN;
    volatile float half = 1;
    EngineRig rig;
    rig.Add<FunctionBay>("halver", [&] { half = tiny / 2; });
    rig.RunBlocks();
    EXPECT_EQ(half, 0.0f);
    EXPECT_GT(tiny / 2, 0.0f);
}

TEST(Engine, BaysBearEmptySettingsAndRepeatedSetUp)
{
    DLooperBay engine("lb");
    engine.MakeBay<DStereoMixerBay>("mixer", 1, false);
    engine.MakeBay<DControlBay>("gain", 1.0f);
    engine.MakeBay<DJuceAudioInputBay>("input");
    engine.Connect("gain", "export", "mixer", "channel0Gain");
    engine.Connect("input", "JuceAudioinput1", "mixer", "channel0");
    auto* driver = engine.MakeBay<CaptureDriverBay>("driver");
    engine.Connect("mixer", "MixLeft", "driver", "left");
    // No driver has been set yet, so the tree is walked by hand, and the bays must get through it
    // without data.
    engine.PropagateRequestTree();
    engine.ProcessTree();
    EXPECT_FALSE(driver->left.HasData());

    for (const int frames : {64, 4096}) {
        driver->settings.maxFrames = frames;
        engine.SetDriver(driver);
        engine.ProcessTree();
        EXPECT_EQ(driver->left.ReadFrameCount(), frames);
    }
}

// Live, a message that finds the main thread at work waits a block; a render must not leave a block without it.
TEST(OfflineRender, AnOfflineBlockWaitsForItsMessagesWhileAnotherThreadHoldsTheTree)
{
    EngineRig rig;
    std::vector<std::string> events;
    rig.Add<FunctionBay>("probe", [&] { events.emplace_back("block"); });
    rig.Engine().GetEngineLoop().Post([&] { events.emplace_back("message"); });
    DSemaphore held("held");
    DThread mainThread("main", [&] {
        const DScopedLock atWork(TreeLock());
        held.Signal();
        DThread::Sleep(kMainThreadWorkMilliseconds);
    });
    // Without this wait the block could run before the other thread has the lock, and the test
    // would show nothing.
    held.Wait();
    {
        const DOfflineRender offline;
        rig.RunBlocks();
    }
    EXPECT_THAT(events, ElementsAre("message", "block"));
}

/// The input through a mixer that moves the transport.
class Mixdown : public testing::Test {
protected:
    Mixdown()
    {
        // The mixer moves the transport, and the rig must not move it a second time.
        rig.SetAdvancesTransport(false);
        rig.Add<DStereoMixerBay>("mixer", 1, false).SetTransportPointer(&transport);
        rig.ConnectInput("mixer", "channel0");
        rig.ConnectOutput("mixer", "MixLeft", "MixRight");
    }

    // Runs the action in each block that finds the transport at the frame or past it, until the
    // transport stops. The position is looked at once a block, after the mixer has moved it: with
    // blocks of 512 and frame 1000 the readings are 512 and 1024, so the action first runs in the
    // second block.
    void AtFrame(int64_t frame, std::function<void()> action)
    {
        rig.Add<FunctionBay>("trigger", [this, frame, action] {
            if (transport.GetSamplePosition() >= frame && !transport.IsStopped())
                action();
        });
    }

    void ExpectErrorPath()
    {
        rig.StartMixdown(transport, file);
        EXPECT_EQ(rig.FinishMixdown(), kMsgMixdownCancelled);
        EXPECT_THAT(rig.AppMessages().Codes(), ElementsAre(kMsgShowMessage, kMsgMixdownCancelled));
        // The flag is static, so a failed mixdown that left it off would affect the streams of
        // later playback.
        EXPECT_TRUE(DBufferedFileStream::sRealTime);
    }

    // Declared before the rig and so destroyed after it, since the rig's mixdown writes into it.
    MemoryAudioFile file;
    EngineRig rig{512};
    DTransportNode& transport = rig.Transport();
};

TEST_F(Mixdown, EqualsTheBlockByBlockRenderCutAtTheLimit)
{
    // 44,100 frames are 86 blocks of 512 and 68 frames more, so the limit falls inside a block and
    // the last one has to be cut.
    const StereoSignal signal = StereoSignal::Noise(44100);
    const StereoSignal live = rig.Process(signal);
    // Two silent results would also be equal.
    ASSERT_GT(live.Peak(), 0.0f);

    bool streamsWaited = false;
    AtFrame(50'000, [&] {
        streamsWaited = !DBufferedFileStream::sRealTime;
        transport.Stop();
    });
    transport.SetSamplePosition(60'000);
    rig.SetInput(signal);
    rig.StartMixdown(transport, file, 44100);
    EXPECT_EQ(rig.FinishMixdown(), kMsgMixdownFinished);

    EXPECT_TRUE(file.signal == live);
    EXPECT_TRUE(streamsWaited && DBufferedFileStream::sRealTime);
    EXPECT_FALSE(transport.IsLoopOn());
    EXPECT_TRUE(rig.Process(signal) == live) << "the live output is back";
}

TEST_F(Mixdown, WithoutALimitTheBlockInWhichTheTransportStopsIsTheLast)
{
    AtFrame(1000, [&] { transport.Stop(); });
    rig.StartMixdown(transport, file);
    EXPECT_EQ(rig.FinishMixdown(), kMsgMixdownFinished);
    EXPECT_EQ(file.Length(), 1024);
}

TEST_F(Mixdown, ARestKeepsItsLengthButEmptyBlocksAtTheEndsAreLeftOff)
{
    rig.SetInput(StereoSignal::Constant(1, 1, 1), true);
    rig.Source().SetIdle(true);
    AtFrame(0, [&] {
        // The trigger sets the source for the next block: sound in blocks 2 and 5, silence in the
        // others. Blocks 0, 1, 6 and 7 are dropped, which leaves four blocks or 2048 frames, with
        // the rest in blocks 3 and 4 kept.
        const int64_t nextBlock = transport.GetSamplePosition() / rig.BlockFrames();
        rig.Source().SetIdle(nextBlock != 2 && nextBlock != 5);
        if (nextBlock == 8)
            transport.Stop();
    });
    rig.StartMixdown(transport, file);
    EXPECT_EQ(rig.FinishMixdown(), kMsgMixdownFinished);
    EXPECT_EQ(file.signal.Trimmed().Frames(), 2048u);
    EXPECT_EQ(file.Length(), 2048);
    EXPECT_EQ(file.signal.Slice(512, 1024).Peak(), 0.0f);
}

TEST_F(Mixdown, StopCancels)
{
    rig.StartMixdown(transport, file, 1024);
    // Waits until the full limit is written, so a stop this late still counts as a cancel.
    ASSERT_TRUE(WaitUntil([&] { return rig.MixdownDriver().GetFramesWritten() == 1024; }));
    rig.MixdownDriver().Stop();
    EXPECT_FALSE(rig.Engine().IsRunning());
    EXPECT_EQ(rig.FinishMixdown(), kMsgMixdownCancelled);
    EXPECT_EQ(rig.AppMessages().Count(kMsgShowMessage), 0u);
}

TEST_F(Mixdown, AnEngineThatDiesSilentlyEndsItWithAnError)
{
    AtFrame(1000, [] { throw std::bad_alloc(); });
    ExpectErrorPath();
}

TEST_F(Mixdown, AFullDiskEndsItWithAnError)
{
    file.capacity = 1000;
    // A way out: if the failed write went unnoticed, the mixdown would end here as finished and
    // the check would fail.
    AtFrame(5000, [&] { transport.Stop(); });
    ExpectErrorPath();
}

} // namespace
} // namespace marrowfen::test
