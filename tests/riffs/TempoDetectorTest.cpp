/*
 * Feeds synthetic plucks to the tempo detector bay and checks the tempo it sets, the recording it
 * starts and the statuses it posts. Each test builds a DetectorRig, switches on tempo setting or
 * arms recording, and then plays a signal that opens with a second of silence. The results are
 * read from the transport, the loop node and the status messages that the application received.
 */
#include "riffs/DJuntBay.h"
#include "riffs/RiffsMessages.h"
#include "support/dsp/Signals.h"
#include "support/engine/EngineRig.h"

#include <gmock/gmock.h>

#include <cmath>

namespace marrowfen::test {
namespace {

constexpr size_t kSecond = 44100;

/// A plucked string, and what follows it up to the next.
StereoSignal Pluck(size_t frames)
{
    Signal samples = Noise(frames, 0.4f);
    for (size_t frame = 0; frame < frames; ++frame)
        samples[frame] *= std::exp(-static_cast<float>(frame) / 1500.0f);
    return StereoSignal::Mono(samples);
}

// The second of silence comes first, so pluck n, counted from 0, starts at kSecond + n *
// framesApart, and the last one rings for a full interval.
StereoSignal Plucks(int count, size_t framesApart)
{
    StereoSignal played = StereoSignal::Constant(kSecond, 0, 0);
    for (int beat = 0; beat < count; ++beat)
        played.Append(Pluck(framesApart));
    return played;
}

struct DetectorRig : EngineRig {
    explicit DetectorRig(int blockFrames = 128) : EngineRig(blockFrames)
    {
        // Members are initialised before this body runs, so the junt bay is already there to be
        // connected by its name.
        loop = Add<DBay>("rs").MakeChild<DTransportNode>("looptp", kEngineSampleRate, true, kMaximumBars);
        ConnectInput("junt", "input");
        junt.Watch(&junt, &Transport());
    }

    std::vector<std::string> Statuses()
    {
        std::vector<std::string> texts;
        for (const DMessagePtr& message : AppMessages().Messages(kMsgPushStatus))
            texts.push_back(message->StringOr(kKeyStatus));
        return texts;
    }

    DJuntBay& junt = Add<DJuntBay>("junt");
    DTransportNode* loop;
};

TEST(TempoDetector, FindsTheTempoOfAPlayedCountIn)
{
    // A bar of one beat still takes two plucks, since one pluck gives no interval. At 90 the
    // plucks are 44100 * 60 / 90 = 29400 frames apart.
    const struct {
        int bpm, numerator, plucks, blockFrames;
    } counts[] = {{90, 4, 4, 128}, {140, 4, 4, 2048}, {45, 3, 3, 512}, {200, 7, 7, 256}, {75, 1, 2, 128}};
    for (const auto& count : counts) {
        SCOPED_TRACE(count.bpm);
        DetectorRig rig(count.blockFrames);
        rig.Transport().SetTimeSignature(count.numerator, 4);
        rig.junt.SetTempoNode().SetValue("on");
        rig.Process(Plucks(count.plucks, kSecond * 60 / count.bpm));
        rig.Render(kSecond / 4);

        // The transport counts in thousandths of a beat per minute, and the division cuts off the
        // fraction, as the status text does.
        const int64_t found = rig.Transport().GetTempo() / 1000;
        EXPECT_NEAR(found, count.bpm, 1);
        EXPECT_EQ(rig.Statuses().back(),
                  "JUNT : COUNTING " + std::to_string(count.plucks) + " -> TEMPO SET : " + std::to_string(found));
        EXPECT_TRUE(rig.junt.SetTempoNode().Equals("off"));
        EXPECT_TRUE(rig.loop->IsStopped());
    }
}

TEST(TempoDetector, ArmedItRecordsOneBeatAfterTheCountLessTheLatency)
{
    // The device's latencies at the set-up, and those that it reports later, as a sound server that changes its size.
    const struct {
        int input, output, liveInput, liveOutput;
    } cases[] = {{1000, 2000, 1000, 2000}, {1000, 2000, 250, 500}};
    for (const auto& latency : cases) {
        SCOPED_TRACE(latency.liveInput);
        DetectorRig rig;
        rig.SetLatency(latency.input, latency.output);
        rig.ChangeLatencyLive(latency.liveInput, latency.liveOutput);
        rig.Transport().Lock();
        rig.Settle();
        EXPECT_TRUE(rig.junt.SetTempoNode().IsDisabled());
        rig.junt.ArmNode().SetValue("true");

        rig.SetInput(Plucks(4, 30000));
        size_t frames = 0;
        for (; !rig.loop->IsRecording() && frames < 10 * kSecond; frames += rig.BlockFrames())
            rig.RunBlocks();

        // With the live latencies of the second case the allowance is 250 + 2 * 500 = 1250, so
        // recording is due near frame 154900. The latencies of the set-up would give 5000 and
        // 151150, which is outside the tolerance of 1200.
        const size_t allowance = latency.liveInput + 2 * latency.liveOutput;
        EXPECT_NEAR(frames, kSecond + 3 * 30000 + kSecond / 2 - allowance, 1200);
        EXPECT_THAT(rig.Statuses(),
                    ::testing::ElementsAre("JUNT : SCANNING", "JUNT : COUNTING 1", "JUNT : COUNTING 2",
                                           "JUNT : COUNTING 3", "JUNT : COUNTING 4", "JUNT : COUNTING 4 -> RECORD"));
        EXPECT_EQ(rig.Transport().GetTempo(), kDefaultTempo);
        EXPECT_TRUE(rig.junt.ArmNode().Equals("false"));
    }
}

TEST(TempoDetector, ALateBeatNeverLeavesItStuck)
{
    // The time-out lies in this range, so one of these beats falls in the very last window before it.
    for (size_t gap = 74400; gap < 78600; gap += 300) {
        SCOPED_TRACE(gap);
        DetectorRig rig(512);
        rig.junt.SetTempoNode().SetValue("on");
        // The late pluck is followed by 88200 frames and a further second of silence, so the four
        // plucks at 100 a minute must be counted afresh.
        StereoSignal played = Plucks(1, gap);
        played.Append(Pluck(2 * kSecond));
        played.Append(Plucks(4, kSecond * 60 / 100));
        rig.Process(played);
        EXPECT_NEAR(rig.Transport().GetTempo(), 100000, 1000);
    }
}

TEST(TempoDetector, HearsNothingWhileTheRiffPlaysAndGivesUpWhenItIsLocked)
{
    DetectorRig rig;
    rig.junt.SetTempoNode().SetValue("on");
    rig.Transport().Play();
    rig.Process(Plucks(4, 30000));
    EXPECT_EQ(rig.Transport().GetTempo(), kDefaultTempo);

    // A locked transport makes the detector switch its node off, without having counted a pluck.
    rig.Transport().Stop();
    rig.Transport().Lock();
    rig.Process(Plucks(4, 30000));
    EXPECT_TRUE(rig.junt.SetTempoNode().Equals("off"));
    EXPECT_THAT(rig.Statuses(), ::testing::Each("JUNT : SCANNING"));
}

} // namespace
} // namespace marrowfen::test
