/*
 * Feeds known signals into a recorder block by block and compares the output with the expected
 * sound, mostly frame by frame, where a FirstDifference of -1 means that the two agree. A typical
 * test sets the input, starts the transport with Record, moves time on with Advance, stops, and
 * plays the layer back. The expected sound is pieced together from silence, slices of the input
 * and the fades that a layer gets at its ends. Where there is latency, the input starts with as
 * much filler, so that the played signal belongs to the loop's first frame. The riff's event list
 * tells whether a take was kept or discarded.
 */
#include "foundation/AudioNoticeOutbox.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DBufferedFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/HeldTreeLock.h"
#include "support/foundation/WaitUntil.h"
#include "support/riffs/RecorderRig.h"

#include <gmock/gmock.h>

#include <functional>
#include <thread>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

constexpr int64_t kLoop = RecorderRig::kLoop;

StereoSignal Silence(int64_t frames)
{
    return StereoSignal::Constant(frames, 0, 0);
}

StereoSignal Joined(std::initializer_list<StereoSignal> parts)
{
    StereoSignal whole;
    for (const StereoSignal& part : parts)
        whole.Append(part);
    return whole;
}

// Takes a by value, so the caller's signal stays as it was. The length of a is the length of the
// result, and b needs at least as many frames, since the loop reads b at each frame of a.
StereoSignal Mixed(StereoSignal a, const StereoSignal& b)
{
    for (size_t frame = 0; frame < a.Frames(); ++frame) {
        a.left[frame] += b.left[frame];
        a.right[frame] += b.right[frame];
    }
    return a;
}

/// Runs `blocks` as they run while another thread holds the tree lock: the notices that they send wait, and so do the
/// file loop and the app. Then lets the lock go, and hands over what waited, as the next turn does.
void WhileTheTreeIsHeld(RecorderRig& rig, const std::function<void()>& blocks)
{
    // The app has to be out of the way before the lock is taken: whatever the app would do for the
    // blocks has to wait for the tree, and the blocks run on this same thread.
    rig.engine.SetPumpsApp(false);
    {
        HeldTreeLock held;
        rig.diskIsStalled = true;
        blocks();
        held.LetGo();
        // A block that waits for the lock gets on only when the hold runs out by itself, so RanOut
        // turns a wait into a failed check instead of a test that hangs.
        EXPECT_FALSE(held.RanOut()) << "A block waited for the tree lock.";
    }
    rig.diskIsStalled = false;
    {
        // The waiting notices are sent in a turn of the audio thread, and before the engine is
        // pumped, so that the pump finds them and deals with them.
        const DAudioTurn turn;
        AudioNoticeOutbox::SendWhileTreeIsFree();
    }
    rig.engine.PumpEngine();
    rig.engine.SetPumpsApp(true);
}

// Expects silence in the first pass, the first take in the second pass, and both finished takes in
// the third. The third take is still being recorded then, so it isn't part of the sum.
TEST(RecorderTakes, EachPassJoinsInOnTheSampleWhateverTheBlockAndLatency)
{
    for (const int block : {64, 441, 512, 4096}) {
        for (const int latency : {0, 100, 512, 5000}) {
            SCOPED_TRACE(testing::Message() << "block " << block << ", latency " << latency);
            RecorderRig rig(block);
            // A quarter of the latency goes to one side and the rest to the other, so the sum is
            // right after rounding too: 5000 gives 1250 and 3750.
            rig.engine.SetLatency(latency / 4, latency - latency / 4);
            const StereoSignal played = StereoSignal::Noise(3 * kLoop, 0.3f);
            // The filler is a constant 1 rather than silence: a take that starts too early by even
            // a frame picks up a 1 and differs from the expected layer.
            rig.engine.SetInput(Joined({StereoSignal::Constant(latency, 1, 1), played}));

            rig.transport.Record();
            const StereoSignal heard = rig.Advance(3 * kLoop).Slice(0, 3 * kLoop);

            // Each pass is a layer of its own with its own fades, so the slices are faded one by
            // one and not as one long signal.
            const StereoSignal first = WithLayerFades(played.Slice(0, kLoop));
            const StereoSignal second = WithLayerFades(played.Slice(kLoop, kLoop));
            EXPECT_EQ(FirstDifference(heard, Joined({Silence(kLoop), first, Mixed(first, second)})), -1);
        }
    }
}

// Checks each format twice: as the recorder plays the take on right after recording it, and after
// the slot has been given its file anew. The second check covers what is in the file, not just
// what the recorder still had at hand.
TEST(RecorderTakes, EveryFormatPlaysWhatWentInBeforeAndAfterReopening)
{
    // The second number is the largest difference allowed per sample. One step of a 16-bit sample
    // is 1/32768, or about 3.1e-5, which fits within the 4e-5 for Int16; the lossy format needs
    // far more room.
    const std::pair<RecordFormat, float> formats[] = {{RecordFormat::Int16, 4e-5f},
                                                      {RecordFormat::Float, 1e-6f},
                                                      {RecordFormat::WavPack, 7e-5f},
                                                      {RecordFormat::WavPackLossy, 0.02f}};
    for (const auto& [format, tolerance] : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        RecorderRig rig(256, format);
        rig.engine.SetLatency(200, 100);
        const StereoSignal played = StereoSignal::Sine(kLoop, 330);
        rig.engine.SetInput(Joined({Silence(300), played}));
        // With a single shot, recording ends after one pass and the transport plays on. That is
        // why the second and third passes both hold the same layer, and why one loop of input is
        // enough.
        rig.recorder.SetSingleShot(true);

        rig.transport.Record();
        const StereoSignal layer = WithLayerFades(played);
        EXPECT_EQ(FirstDifference(rig.Advance(3 * kLoop).Slice(kLoop, 2 * kLoop), Joined({layer, layer}), tolerance),
                  -1);
        EXPECT_TRUE(rig.transport.IsPlaying());
        EXPECT_THAT(rig.riff.events, ElementsAre("added 0", "recorded 0"));

        rig.Stop();
        DLayerSlot& slot = *rig.recorder.GetLayerSlot(0);
        ASSERT_TRUE(rig.recorder.OpenLayer(slot, slot.FilePath()));
        EXPECT_EQ(FirstDifference(rig.Play(kLoop), layer, tolerance), -1);
    }
}

// Fills every slot, then checks the refusal of one more take, the sum of all layers, and that
// playing them allocates nothing.
TEST(RecorderTakes, TwentyFourLayersPlayBackWithoutAllocatingAndTheNextIsRefused)
{
    RecorderRig rig(1024, RecordFormat::Float, kLayersPerRiff);
    // The level is low because all the layers sound together at the end: 24 times 0.03 is 0.72.
    const StereoSignal played = StereoSignal::Noise(kLayersPerRiff * kLoop, 0.03f);
    rig.engine.SetInput(played);
    rig.transport.Record();
    // The 4096 frames are four more blocks of 1024, which take the transport past the end of the
    // last pass, where the next take would begin and is refused.
    rig.Advance(kLayersPerRiff * kLoop + 4096);

    EXPECT_TRUE(rig.transport.IsStopped());
    EXPECT_THAT(rig.engine.AppMessages().Commands(), ElementsAre("layerlimit"));
    // Slots count from 0 and names from 1, so the last slot, 23, holds take024.
    EXPECT_EQ(rig.recorder.GetLayerSlot(23)->name, "take024");

    StereoSignal all = Silence(kLoop);
    for (int pass = 0; pass < kLayersPerRiff; ++pass)
        all = Mixed(all, WithLayerFades(played.Slice(pass * kLoop, kLoop)));
    EXPECT_EQ(FirstDifference(rig.Play(2 * kLoop), Joined({all, all})), -1);

    for (int block = 0; block < 50; ++block) {
        // Only the blocks are counted. The disk's messages are handled between them, outside the
        // count, so that the layers' streams are refilled as they play.
        EXPECT_EQ(CountAllocations([&] { rig.engine.RunBlocks(); }), 0u);
        rig.disk.ProcessMessages();
    }
}

TEST(RecorderTakes, ATakeBeginsWhereTheLoopStandsButNotInTheLeadIn)
{
    const StereoSignal played = StereoSignal::Noise(2 * kLoop);
    for (const int64_t position : {-3000, 10000}) {
        RecorderRig rig;
        rig.recorder.SetSingleShot(true);
        rig.recorder.SeekLayers(false, position);
        rig.engine.SetInput(played);
        rig.transport.Record();

        // A take can't begin before frame 0. From -3000 it starts at 0, with the 3000 frames of
        // the lead-in left out of the input; from 10000 it starts at 10000 with the first frame of
        // input.
        const int64_t start = std::max<int64_t>(0, position);
        const StereoSignal layer = WithLayerFades(played.Slice(start - position, kLoop - start));
        // Counts from the seek until the layer first sounds. From -3000 that is kLoop + 3000
        // frames: the lead-in and the pass that records. From 10000 it is kLoop, as the layer
        // comes back one loop after the frame on which it began.
        const StereoSignal expected = Joined({Silence(kLoop - position + start), layer});
        EXPECT_EQ(FirstDifference(rig.Advance(expected.Frames()).Slice(0, expected.Frames()), expected), -1)
            << position;
    }
}

TEST(RecorderTakes, ATakeFollowsATempoThatChangedWhilePlaying)
{
    RecorderRig rig;
    rig.Play(30000);
    rig.transport.SetTempo(100000);
    rig.Advance(2000);

    // Read before Record, since time moves on only in Advance. The take's offset has to match the
    // transport's position, which a recorder that went on counting at the old tempo would miss.
    const int64_t beat = rig.transport.GetSamplePosition();
    rig.transport.Record();
    rig.Advance(1);
    EXPECT_EQ(rig.recorder.GetLayerSlot(0)->startOffset, beat);
}

// What counts is the time played from frame 0 of the loop, so time within the lead-in doesn't help
// a take to reach its bar, and a round trip that is still on its way doesn't count against it.
TEST(RecorderTakes, AStopKeepsATakeThatWasPlayedForABarAndDiscardsLess)
{
    constexpr int kBlock = 441;
    constexpr int kLeadIn = 4410;
    struct Case {
        const char* name;
        int latency;
        int64_t from;
        int64_t stopAfter;
        bool kept;
    };
    const Case cases[] = {
        {"a bar", 0, 0, kLoop, true},
        {"a block short of a bar", 0, 0, kLoop - kBlock, false},
        {"a bar, whose last round trip has yet to come in", 3000, 0, kLoop, true},
        {"a block short of a bar, over a round trip", 3000, 0, kLoop - kBlock, false},
        {"a bar from the start of the lead-in", 3000, -kLeadIn, kLoop, false},
        {"a bar from the end of the lead-in", 3000, -kLeadIn, kLeadIn + kLoop, true},
        {"a stop within the lead-in", 3000, -kLeadIn, kLeadIn / 2, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecorderRig rig(kBlock);
        rig.engine.SetLatency(test.latency / 4, test.latency - test.latency / 4);
        // The loop is four bars long, so that it's the stop which ends the take and not the end of
        // the loop.
        rig.transport.SetLength(4);
        const StereoSignal played = StereoSignal::Noise(kLoop);
        // The played signal belongs to frame 0 of the loop, so it comes in after the latency and
        // the lead-in: with 3000 and -4410 there are 7410 frames of silence first.
        rig.engine.SetInput(Joined({Silence(test.latency - test.from), played}));
        rig.recorder.SeekLayers(false, test.from);

        rig.transport.Record();
        rig.Advance(test.stopAfter);
        // The path is read while the take is running, so the check after the stop doesn't depend
        // on what the slot says by then.
        const std::string take = rig.recorder.GetLayerSlot(0)->FilePath();
        rig.Stop();
        EXPECT_THAT(rig.riff.events, ElementsAre("added 0", test.kept ? "recorded 0" : "removed 0"));
        EXPECT_EQ(DPath::Exists(take), test.kept);
        // Kept or discarded, the take must give back its reservation once the stop has been dealt
        // with.
        EXPECT_EQ(rig.recorder.CountReservedLayers(), 0u);

        // All that was played since the lead-in, the last round trip too.
        const int64_t length = std::max<int64_t>(0, test.stopAfter + test.from);
        const StereoSignal layer = test.kept ? WithLayerFades(played.Slice(0, length)) : StereoSignal{};
        EXPECT_EQ(FirstDifference(rig.Play(kLoop), Joined({layer, Silence(kLoop - layer.Frames())})), -1);
    }
}

// Input runs behind the transport by the latency, so when a recording ends the last 3000 played
// frames have yet to come in. The take has to go on through this tail, however the recording was
// ended.
TEST(RecorderTakes, ATakeHoldsTheLastRoundTripOfWhatWasPlayedHoweverTheRecordingEnds)
{
    constexpr int kBlock = 441;
    constexpr int kLatency = 3000;
    struct Case {
        const char* name;
        bool singleShot;
        int bars;
        int64_t stopAfter;
        std::function<void(RecorderRig&)> end;
    };
    const auto stop = [](RecorderRig& rig) { rig.transport.Stop(); };
    const Case cases[] = {
        {"a stop", false, 8, kLoop + kLoop / 2, stop},
        {"a stop with one take", true, 8, kLoop + kLoop / 2, stop},
        // As the song layers are.
        {"a stop, with the riff suspended at once", false, 8, kLoop + kLoop / 2,
         [](RecorderRig& rig) {
             rig.transport.Stop();
             rig.riff.Suspend();
         }},
        {"a switch to playing", false, 8, kLoop + kLoop / 2, [](RecorderRig& rig) { rig.transport.Play(); }},
        // While another thread holds the tree lock, the stop's notice comes blocks after the stop.
        {"a stop whose notice comes late", false, 8, kLoop + kLoop / 2,
         [](RecorderRig& rig) {
             // The stop is made in a turn of the audio thread, so its notice has to wait for the
             // tree. Three blocks, 1323 frames, then run before the recorder hears of it, and the
             // tail must not lose them.
             WhileTheTreeIsHeld(rig, [&rig] {
                 {
                     const DAudioTurn turn;
                     rig.transport.Stop();
                 }
                 rig.Advance(3 * kBlock);
             });
         }},
        // The pass ends in the tail, and what was played of the next is a false start.
        {"a stop just after the loop's end", false, 1, kLoop + 2 * kBlock, stop},
        {"a stop just after the loop's end, with one take", true, 1, kLoop + 2 * kBlock, stop},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecorderRig rig(kBlock);
        rig.engine.SetLatency(kLatency / 4, kLatency - kLatency / 4);
        rig.transport.SetLength(test.bars);
        rig.recorder.SetSingleShot(test.singleShot);
        // Long enough to keep sounding through the whole tail, so that a take which runs on past
        // the stop would hold noise where the expected layer has silence.
        const StereoSignal played = StereoSignal::Noise(test.stopAfter + kLatency);
        rig.engine.SetInput(Joined({Silence(kLatency), played}));

        rig.transport.Record();
        rig.Advance(test.stopAfter);
        test.end(rig);
        // Lets the tail come in, and one more block for the take to be finished in.
        rig.Advance(kLatency + kBlock);
        // One of the cases suspends the riff, which has to be awake again to be played; in the
        // others this changes nothing that the checks look at.
        rig.riff.Resume();
        rig.Stop();

        EXPECT_THAT(rig.riff.events, ElementsAre("added 0", "recorded 0"));
        const int64_t loop = test.bars * kLoop;
        // A take can't be longer than its loop. In the cases of one bar the stop comes 882 frames
        // after the loop's end, when 3000 - 882 = 2118 frames of the pass are still on their way.
        const StereoSignal layer = WithLayerFades(played.Slice(0, std::min(test.stopAfter, loop)));
        const StereoSignal pass = Joined({layer, Silence(loop - layer.Frames())});
        EXPECT_EQ(FirstDifference(rig.Play(2 * kLoop), Joined({pass, pass}).Slice(0, 2 * kLoop)), -1);
    }
}

TEST(RecorderTakes, ADiscardedTakeGoesWhenTheRecordingEndsUnlessItLiesUnderAConnectedClientsRoot)
{
    struct Case {
        const char* name;
        bool underRoot;
        std::function<void(RecorderRig&)> end;
    };
    const auto stop = [](RecorderRig& rig) { rig.transport.Stop(); };
    const Case cases[] = {
        {"under the root", true, stop},
        {"elsewhere", false, stop},
        // As the song layers are.
        {"elsewhere, with the riff suspended at the stop", false,
         [](RecorderRig& rig) {
             rig.transport.Stop();
             rig.riff.Suspend();
         }},
        {"elsewhere, at a switch to playing", false, [](RecorderRig& rig) { rig.transport.Play(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecorderRig rig;
        // A client is connected in every case and only its root differs, so it's the place of the
        // file that decides whether it stays.
        const ScopedConnection connection(test.underRoot ? rig.workFolder : "/elsewhere/");
        rig.transport.Record();
        // Far less than a bar, so each of these takes is discarded when the recording ends.
        rig.Advance(1000);
        const std::string take = rig.recorder.GetLayerSlot(0)->FilePath();
        test.end(rig);
        // Gives the end of the recording two blocks to reach the recorder, and the file time to be
        // deleted.
        rig.Advance(2 * rig.engine.BlockFrames());
        EXPECT_EQ(DPath::Exists(take), test.underRoot);
    }
}

// The first pass has only 8191 frames left and is thrown away. It must not use up the single shot:
// slot 0 is freed, taken again, and then holds a whole loop.
TEST(RecorderTakes, AScrapAtTheLoopEndIsDiscardedAndASingleShotGoesOn)
{
    RecorderRig rig;
    rig.recorder.SetSingleShot(true);
    rig.recorder.SeekLayers(false, kLoop - 8191);
    rig.transport.Record();
    rig.Advance(2 * kLoop);

    EXPECT_THAT(rig.riff.events, ElementsAre("added 0", "removed 0", "added 0", "recorded 0"));
    EXPECT_EQ(rig.recorder.GetLayerSlot(0)->length, kLoop);
}

TEST(RecorderTakes, WithoutAFileRecordingStopsAndTheUserIsTold)
{
    RecorderRig rig(512, RecordFormat::Float, 2);
    // Files that are already open can still be written after their folder is renamed, but with a
    // plain file under the folder's old name no new take can be created. If the rename failed, the
    // rest would prove nothing, hence the assertion.
    ASSERT_EQ(std::rename(rig.takeFolder.c_str(), (rig.workFolder + "gone").c_str()), 0);
    WriteFile(rig.workFolder + "riff2", "a file where the folder was");
    const StereoSignal played = StereoSignal::Noise(kLoop);

    // A false start uses up one of the two files that were ready.
    rig.transport.Record();
    rig.Advance(1000);
    rig.Stop();
    rig.engine.SetInput(played);
    rig.transport.Record();
    // The second recording uses the last ready file for its full pass. The 2000 frames after it
    // reach the point where another file is needed and none can be had.
    rig.Advance(kLoop + 2000);

    EXPECT_TRUE(rig.transport.IsStopped());
    EXPECT_EQ(rig.engine.AppMessages().Count(kMsgShowMessage), 1u);
    // Running out of files must not harm the take that was finished just before.
    EXPECT_EQ(FirstDifference(rig.Play(kLoop), WithLayerFades(played)), -1);
}

// A save that waits for the stopped take must find it among the saved layers; with no input coming, the take is cut
// short and keeps what has come.
TEST(RecorderTakes, AStoppedTakeIsWaitedForUntilItsLastRoundTripIsInOrEndedAtOnceWhenNoneComes)
{
    constexpr int kBlock = 441;
    constexpr int kLatency = 3000;
    // Tells whether a save made now would hold layer 0, by writing the recorder's values into an
    // empty message and looking for that layer's key.
    const auto savedLayers = [](RecorderRig& rig) {
        const DMessagePtr saved = MakeMessage();
        rig.recorder.WriteMeta(saved);
        return saved->PeekString(rig.recorder.Path() + ".layer0") ? 1 : 0;
    };
    for (const bool inputComes : {true, false}) {
        SCOPED_TRACE(inputComes ? "input comes" : "no input comes");
        RecorderRig rig(kBlock);
        rig.engine.SetLatency(kLatency / 4, kLatency - kLatency / 4);
        rig.transport.SetLength(8);
        rig.engine.SetInput(StereoSignal::Noise(2 * kLoop));
        rig.transport.Record();
        rig.Advance(kLoop + kLoop / 2);
        rig.transport.Stop();
        rig.Advance(kBlock);
        // One block of 441 has come in since the stop, out of a round trip of 3000, so the take is
        // still open. A wait of 0 asks without waiting and has to say no.
        ASSERT_TRUE(rig.recorder.IsRecording());
        ASSERT_FALSE(rig.recorder.WaitForRecordingToEnd(0));

        if (inputComes) {
            // Stays 0 if the wait times out, which fails the check below. The main thread reads it
            // only after the join, when the other thread's write is complete.
            int layersWhenEnded = 0;
            std::jthread save([&] {
                if (rig.recorder.WaitForRecordingToEnd(kTestTimeoutMilliseconds * 1000))
                    layersWhenEnded = savedLayers(rig);
            });
            // The saving thread waits in real time while this thread brings in the rest of the
            // input; without these blocks the take would never get its tail.
            rig.Advance(kLatency + kBlock);
            save.join();
            EXPECT_EQ(layersWhenEnded, 1);
        } else {
            // With no more input, nothing would complete the take, so it's ended by force. The
            // wait then returns at once, and the shortened take counts as recorded and is saved.
            rig.recorder.EndRecordingNow();
            EXPECT_TRUE(rig.recorder.WaitForRecordingToEnd(0));
            EXPECT_EQ(savedLayers(rig), 1);
        }
        EXPECT_THAT(rig.riff.events, ElementsAre("added 0", "recorded 0"));
        rig.Stop();
    }
}

// Two of the loop's four bars have been played, more than a bar, so the take is worth keeping.
// There is no stop here: the change of block size itself has to finish the take.
TEST(RecorderTakes, AChangeOfDeviceKeepsTheRunningTake)
{
    RecorderRig rig;
    rig.transport.SetLength(4);
    rig.transport.Record();
    rig.Advance(2 * kLoop);
    rig.engine.SetBlockFrames(128);
    EXPECT_THAT(rig.riff.events, ElementsAre("added 0", "recorded 0"));
}

// The transport goes from recording to playing instead of stopping, no new take follows, and the
// event list gets neither a recorded nor a removed for the deleted take.
TEST(RecorderTakes, DeletingTheRunningTakeEndsTheRecording)
{
    RecorderRig rig;
    rig.transport.Record();
    rig.Advance(20000);
    rig.recorder.CloseLayer(0);
    EXPECT_EQ(rig.Advance(2 * kLoop).Peak(), 0);
    EXPECT_TRUE(rig.transport.IsPlaying());
    EXPECT_THAT(rig.riff.events, ElementsAre("added 0"));
}

// The recorder is destroyed in the middle of a take while the disk is stalled, so the data still
// waiting has to outlive it and be written when the disk gets its turn.
TEST(RecorderTakes, ARecorderThatGoesLeavesTheWholeTakeAndNoSpareFiles)
{
    RecorderRig rig(441);
    auto riff = std::make_unique<RecorderHost>("riff3", &rig.disk, rig.workFolder, RecordFormat::Float, 4);
    rig.engine.Engine().AddBay(*riff);
    rig.engine.ConnectInput("riff3", "inLeft", "inRight");
    rig.engine.ConnectOutput("riff3", "outLeft", "outRight");
    // The recorder must be watching the transport, and the rig settled, before Record, or it would
    // miss the start.
    riff->recorder->Watch(riff->recorder, &rig.transport);
    rig.Settle();

    rig.diskIsStalled = true;
    rig.transport.Record();
    rig.Advance(60 * 441);
    riff.reset();
    rig.disk.ProcessMessages();

    std::vector<std::string> files;
    DPath::Glob(rig.workFolder + "riff3/*", files);
    ASSERT_EQ(files.size(), 1u);
    // 60 blocks of 441 frames, at two channels of 4-byte floats: 26460 x 8 = 211680 bytes.
    EXPECT_EQ(GetFileSize(files[0]), 60 * 441 * 8);
}

TEST(RecorderTakes, SavingAndExportingOnAnotherThreadDisturbNoTake)
{
    // The engine runs faster than real time here, so it has to wait for the disk's thread, as a mix-down does.
    const DOfflineRender offline;
    DBufferedFileStream::sRealTime = false;
    // The flag is static and would affect later tests. The guard stands before the rig, so it puts
    // the flag back only after the rig is gone, also when the test ends early.
    const ScopeGuard restore([] { DBufferedFileStream::sRealTime = true; });
    RecorderRig rig;
    // From here the disk loop has a thread of its own. The flag keeps the rig from running the
    // same loop from this thread as well.
    rig.diskIsStalled = true;
    rig.disk.SetDrivenExternally(false);
    rig.disk.Run();
    const StereoSignal played = StereoSignal::Noise(3 * kLoop, 0.3f);
    rig.engine.SetInput(played);

    std::jthread saver([&, folder = MakeScratchFolder() + '/'](std::stop_token stop) {
        while (!stop.stop_requested()) {
            rig.recorder.WriteMeta(MakeMessage());
            rig.recorder.ExportLayers(folder, "Song", false);
        }
    });
    rig.transport.Record();
    // The last 1000 frames begin a fourth take, too short to be kept, so three layers remain.
    rig.Advance(3 * kLoop + 1000);
    rig.Stop();
    // Assigning an empty thread asks the old one to stop and joins it, so nothing saves or exports
    // during the comparison.
    saver = {};

    StereoSignal all = Silence(kLoop);
    for (int pass = 0; pass < 3; ++pass)
        all = Mixed(all, WithLayerFades(played.Slice(pass * kLoop, kLoop)));
    EXPECT_EQ(FirstDifference(rig.Play(kLoop), all), -1);
    rig.disk.Stop();
    rig.disk.Join();
}

TEST(RecorderPlayback, ALayerDropsOutButStaysInTimeWhenTheDiskStalls)
{
    RecorderRig rig(441);
    const StereoSignal layer = StereoSignal::Noise(kLoop);
    rig.AddLayer(0, layer);

    rig.diskIsStalled = true;
    // Playing begins from what was buffered, so only the end of the pass is checked for silence,
    // when the buffers have run out.
    EXPECT_EQ(rig.Play(kLoop).Slice(kLoop - 1000, 1000).Peak(), 0);
    rig.diskIsStalled = false;
    // One pass for the streams to catch up. The next has to match from its first frame: a layer
    // that had paused during the stall would come back late.
    rig.Advance(kLoop);
    EXPECT_EQ(FirstDifference(rig.Advance(kLoop), WithLayerFades(layer)), -1);
}

TEST(RecorderPlayback, PlaysFromAnyPositionAndEndsWithTheLoopOff)
{
    RecorderRig rig;
    const StereoSignal layer = StereoSignal::Noise(20000);
    rig.AddLayer(0, layer, 5000);
    const StereoSignal pass = Joined({Silence(5000), WithLayerFades(layer), Silence(kLoop - 25000)});

    // The layer covers frames 5000 to 24999, so these start before it, one frame ahead of it,
    // inside it and after its end. Each runs for a whole loop and so wraps into the second pass.
    for (const int64_t from : {0, 4999, 12345, 30000})
        EXPECT_EQ(FirstDifference(rig.Play(kLoop, from), Joined({pass, pass}).Slice(from, kLoop)), -1) << from;

    rig.transport.SetLoop(false);
    // 77 frames of lead-in, one pass, then silence: 77 + kLoop + (kLoop - 77) makes 2 x kLoop, and
    // the layer must not come round again.
    EXPECT_EQ(FirstDifference(rig.Play(2 * kLoop, -77), Joined({Silence(77), pass, Silence(kLoop - 77)})), -1);
}

// While another thread holds the tree lock, the notices of a stop and a start come after the start's first blocks.
TEST(RecorderPlayback, ARestartWhoseNoticesComeLateKeepsTheLayersPlayingFromTheStart)
{
    RecorderRig rig(441);
    const StereoSignal layer = StereoSignal::Noise(kLoop);
    rig.AddLayer(0, layer);
    rig.Play(kLoop / 2);

    StereoSignal heard;
    // The notice of the stop arrives when the new start is already playing, and must not silence
    // it. The disk is stalled meanwhile, so the first ten blocks have to come from data that is
    // ready.
    WhileTheTreeIsHeld(rig, [&] {
        {
            // As a switch does it, in a turn of the audio thread.
            const DAudioTurn turn;
            rig.transport.Stop();
            rig.transport.SetSamplePosition(0);
        }
        rig.recorder.SeekLayers(false, 0);
        {
            const DAudioTurn turn;
            rig.transport.Play();
        }
        heard = rig.Advance(10 * 441);
    });
    heard.Append(rig.Advance(kLoop / 2));
    EXPECT_EQ(FirstDifference(heard, WithLayerFades(layer).Slice(0, heard.Frames())), -1);
}

// If the 1234 extra frames were played before the layer began again, the third pass would lag by
// 2468 frames. The check of the peak keeps two silent passes from counting as equal.
TEST(RecorderPlayback, ALayerLongerThanTheLoopDoesNotDrift)
{
    RecorderRig rig;
    rig.AddLayer(0, StereoSignal::Noise(kLoop + 1234));
    const StereoSignal heard = rig.Play(3 * kLoop);
    EXPECT_GT(heard.Peak(), 0);
    EXPECT_EQ(FirstDifference(heard.Slice(2 * kLoop, kLoop), heard.Slice(0, kLoop)), -1);
}

} // namespace
} // namespace marrowfen::test
