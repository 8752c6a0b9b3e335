/*
 * Plays the metronome through a simulated cable from output to input, records it, and checks that
 * the clicks of the take fall on the same frames as those that were played. This holds only if the
 * recorder makes up for the full latency it was told about, with and without a count-in and at
 * several block sizes.
 */
#include "backing/BackingMessages.h"
#include "backing/drums/DMetronome.h"
#include "foundation/files/DSearchPath.h"
#include "support/TestEnvironment.h"
#include "support/backing/DrumSessions.h"
#include "support/riffs/SongRig.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

// In frames, as is kBar, which comes to 44,100.
constexpr int64_t kBeat = 11025;
constexpr int64_t kBar = 4 * kBeat;

/// Runs with a cable from the output to the input, which brings each frame back after the round trip.
StereoSignal RunLoopedBack(SongRig& rig, int64_t frames, int roundTrip)
{
    // The silence at the front is the delay: output frame n is stored at n + roundTrip and read as
    // input at that time. The round trip must be at least one block long, or a block would need
    // input that has not been produced yet.
    StereoSignal cable = StereoSignal::Constant(roundTrip, 0, 0);
    for (int64_t done = 0; done < frames; done += rig.BlockFrames())
        cable.Append(rig.Process(cable.Slice(done, rig.BlockFrames())));
    return cable.Slice(roundTrip, frames);
}

std::vector<int64_t> ClickFrames(const StereoSignal& signal)
{
    std::vector<int64_t> frames;
    for (const Pulse& pulse : FindPulses(signal.left))
        frames.push_back(pulse.frame);
    return frames;
}

TEST(Loopback, ARecordedClickLinesUpWithTheMetronome)
{
    const std::string folder = MakeScratchFolder();
    WritePulseParts(folder, {{"Pulse", {{10}, {40, 50, "fill"}}}});
    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(folder + '/');

    // A beat is exactly 25 blocks of 441 frames, so those clicks start blocks; with 64 and 1024
    // they fall inside them.
    for (const int block : {64, 441, 1024}) {
        for (const bool countsIn : {false, true}) {
            SCOPED_TRACE(testing::Message() << "block " << block << ", count-in " << countsIn);
            SongRig rig(block);
            // Never a whole number of blocks: 165 frames for a block of 64. The two latencies set
            // next, 64 and 101, add up to it.
            const int roundTrip = 2 * block + 37;
            rig.SetLatency(block, roundTrip - block);
            DRiffBay& riff = rig.NewRiff("riff1");
            riff.GetMetronome()->PartNode().SetValue("Pulse");
            riff.GetMetronome()->SetPower(true);
            riff.LeadInNode().SetValue(countsIn ? kLeadInMetronome : DRiffBay::kNoLeadIn);
            rig.RunBlocks(2);

            // The count and the riff are one even run of clicks.
            const int64_t start = countsIn ? block : 0, beats = countsIn ? 12 : 4;
            rig.loop.SetMode(kModeRecord);
            // Runs one round trip longer than the clicks last, so that the final beat has come
            // back to the input before the recorder stops.
            const StereoSignal heard = RunLoopedBack(rig, start + beats * kBeat + roundTrip, roundTrip);
            rig.Stop();
            std::vector<int64_t> expected;
            for (int64_t beat = 0; beat < beats; ++beat)
                expected.push_back(beat * kBeat);
            EXPECT_EQ(ClickFrames(heard.Slice(start, beats * kBeat)), expected);

            // The first click of the take lies in its fade.
            riff.GetMetronome()->SetPower(false);
            rig.loop.SetMode(kModePlay);
            // Starts half a beat in, at 5512 after integer division, to pass over the faded first
            // click. The second is then expected at 11,025 - 5512 = 5513.
            const StereoSignal take = rig.Render(kBar).Slice(kBeat / 2, kBar);
            EXPECT_EQ(ClickFrames(take),
                      (std::vector{kBeat - kBeat / 2, 2 * kBeat - kBeat / 2, 3 * kBeat - kBeat / 2}));
        }
    }
}

} // namespace
} // namespace marrowfen::test
