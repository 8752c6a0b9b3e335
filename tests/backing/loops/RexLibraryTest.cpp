/*
 * Feeds wave files held in memory to the REX functions and checks the slices, ticks and samples
 * that come back. Decode takes a file through the whole sequence of create, set rate, get info,
 * then describe and render each slice, and deletes the handle on every way out. The files are put
 * together from chunks, made by the sox command or written by the exporter. A counting wave lets a
 * test read from a sample's value which source frame it was.
 */
#include "backing/rex/RexLibrary.h"
#include "audiofiles/DAcidizedWaveFile.h"
#include "foundation/Format.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DFileStream.h"
#include "support/TestEnvironment.h"
#include "support/backing/WaveBytes.h"
#include "support/dsp/Signals.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr int kBeat = 15360;

struct Decoded {
    RexResult result;
    RexInfo info;
    std::vector<std::pair<int, int>> ticksAndFrames;
    /// The first channel of each slice.
    std::vector<Signal> slices;
};

// A refused file returns early with only its result set, so tests of bad files get no slices. For
// an accepted one, a failure in any later step fails the calling test.
Decoded Decode(const std::string& file)
{
    REXLoadLibrary();
    // Without a string's spare room, so that the sanitizer sees any read past the end.
    const std::vector<char> bytes(file.begin(), file.end());
    RexHandle handle = nullptr;
    const ScopeGuard deleteHandle([&] { REXDelete(&handle); });
    Decoded loop{REXCreate(&handle, bytes.data(), static_cast<int32_t>(bytes.size()))};
    if (loop.result != RexResult::NoError)
        return loop;

    // Comes before any slice is asked for, because slice lengths are counted at the output rate:
    // two seconds are 88200 frames even from a file at 22050.
    EXPECT_EQ(REXSetOutputSampleRate(handle, 44100), RexResult::NoError);
    EXPECT_EQ(REXGetInfo(handle, sizeof loop.info, &loop.info), RexResult::NoError);
    for (int index = 0; index < loop.info.sliceCount; ++index) {
        RexSliceInfo slice;
        EXPECT_EQ(REXGetSliceInfo(handle, index, sizeof slice, &slice), RexResult::NoError);
        Signal left(slice.frames), right(slice.frames);
        float* const channels[] = {left.data(), right.data()};
        EXPECT_EQ(REXRenderSlice(handle, index, slice.frames, channels), RexResult::NoError);
        loop.ticksAndFrames.emplace_back(slice.tick, slice.frames);
        loop.slices.push_back(left);
    }
    return loop;
}

/// Mono, and each sample is its frame's number.
std::string CountingWave(int frames, const std::string& chunks)
{
    // The numbers must fit 16 bits, so a wave can have at most 32768 frames. Decoded samples times
    // 32768 give the number back.
    std::vector<int16_t> samples(frames);
    std::iota(samples.begin(), samples.end(), 0);
    return WaveFile(FormatChunk(1) + DataChunk(samples) + chunks);
}

std::string MadeBySox(const std::string& format, const std::string& sound)
{
    const std::string path = MakeScratchFolder() + "/loop.wav";
    // The tone is made at 192000 and only then brought to the format's rate. Dither is off, so
    // that the samples differ from the pure sine by little more than rounding.
    const CommandResult made = RunCommand(Format("sox -D -r 192000 -n %s '%s' synth %s", format, path, sound));
    EXPECT_EQ(made.status, 0) << made.output;
    return ReadFile(path);
}

// Two beats, with entries of cue number, length and repeats. Cues 1 and 2 both begin at sample 100
// but are placed at frames 0 and 11025, the latter half a beat in at 22050 frames a beat; cue 3
// begins at sample 0 and is placed at 33075.
const std::string kPlayList = AcidChunk(2) + CueChunk({{100, 0}, {100, 11025}, {0, 33075}}) +
                              Chunk("plst", Bytes(3, 1, 300, 1, 2, 300, 1, 3, 50, 1));

TEST(RexLibrary, CuePointsInAnyOrderCutTheLoop)
{
    // 400 frames over 4 beats are 100 to the beat. The cues are sorted, the repeated 100 counts
    // once, 9999 lies past the end and is dropped, and a cut at 0 is added, which leaves slices at
    // 0, 100 and 300.
    const Decoded loop = Decode(CountingWave(400, CueChunk({{300}, {100}, {100}, {9999}}) + AcidChunk(4)));
    EXPECT_EQ(loop.info.loopTicks, 4 * kBeat);
    EXPECT_THAT(loop.ticksAndFrames, ElementsAre(Pair(0, 100), Pair(kBeat, 200), Pair(3 * kBeat, 100)));
    EXPECT_EQ(loop.slices.at(2).front() * 32768, 300);
}

TEST(RexLibrary, APlayListPlacesSlicesThatShareTheirSamples)
{
    const Decoded loop = Decode(CountingWave(400, kPlayList));
    ASSERT_THAT(loop.ticksAndFrames, ElementsAre(Pair(0, 300), Pair(kBeat / 2, 300), Pair(3 * kBeat / 2, 50)));
    EXPECT_EQ(loop.slices[0], loop.slices[1]);
    EXPECT_EQ(loop.slices[1].front() * 32768, 100);
}

TEST(RexLibrary, ReadsWhatOtherProgramsWriteAtItsPitchAndLength)
{
    for (const char* format :
         {"-r 44100 -b 8 -c 1", "-r 22050 -b 16 -c 2", "-r 48000 -b 24 -c 2", "-r 44100 -b 32 -e signed -c 1",
          "-r 96000 -b 32 -e float -c 2", "-r 44100 -b 64 -e float -c 1"}) {
        SCOPED_TRACE(format);
        const Decoded loop = Decode(MadeBySox(format, "2 sine 1000 vol 0.5"));
        ASSERT_THAT(loop.ticksAndFrames, ElementsAre(Pair(0, 88200)));
        // No chunk tells the beats here, and two seconds come out as four beats, which is 120 a
        // minute.
        EXPECT_EQ(loop.info.loopTicks, 4 * kBeat);
        const auto middle = [](const Signal& signal) { return std::span(signal).subspan(1000, 80000); };
        // The ends are left out, where resampling has no neighbours on one side. Rounding to 8
        // bits alone can be off by 1/256, about 0.0039, so the limit can't be much lower.
        EXPECT_LT(LargestDifference(middle(loop.slices[0]), middle(Sine(88200, 1000, 0.5f))), 0.005);
    }

    // 30000 Hz fits a file at 96000 but not the output at 44100, where it would fold down to 14100
    // Hz unless it is filtered out first.
    const Decoded tooHigh = Decode(MadeBySox("-r 96000 -b 16 -c 1", "1 sine 30000 vol 0.5"));
    EXPECT_LT(Peak(std::span(tooHigh.slices.at(0)).subspan(1000, 40000)), 0.001);
}

TEST(RexLibrary, ReadsAnExportedRiff)
{
    const std::string path = MakeScratchFolder() + "/riff.wav";
    const Signal take = Noise(5000, 0.5f);
    {
        // The inner scope ends the file and then its stream before the path is read back. The
        // stream is declared first because the file writes through it.
        const auto stream = DFileStream::Create(path, StreamMode::ReadWrite);
        DAcidizedWaveFile file(stream.get(), 44100, DWaveFile::kFloat32, 2, {.tempo = 97, .beats = 12});
        file.Write(take.data(), take.data(), 5000);
    }
    const Decoded loop = Decode(ReadFile(path));
    // The stored beats count, not the length: 5000 frames at tempo 97 would be less than a fifth
    // of a beat.
    EXPECT_EQ(loop.info.loopTicks, 12 * kBeat);
    EXPECT_EQ(loop.info.channels, 2);
    EXPECT_THAT(loop.slices, ElementsAre(take));
}

TEST(RexLibrary, RefusesWhatIsNoWholeLoop)
{
    // With the cue at 390 of 400 frames, a slice of 11 ends one frame too far, while the slice of
    // 10 below would fit and fails only for its unknown cue 7.
    const std::string cue = AcidChunk(1) + CueChunk({{390}});
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"another format", "OggS" + std::string(100, '\1')},
        {"no samples", CountingWave(0, "")},
        {"no format", WaveFile(DataChunk({1, 2}))},
        {"no channels", WaveFile(FormatChunk(0) + DataChunk({1, 2}))},
        {"compressed", MadeBySox("-r 8000 -e ima-adpcm -c 1", "1 sine 440")},
        {"cut short", CountingWave(400, "").substr(0, 500)},
        {"fewer cues than it says", CountingWave(400, Chunk("cue ", Bytes(2, 0, 0)))},
        {"more beats than ticks can count", CountingWave(400, AcidChunk(1000000))},
        {"a slice past the end", CountingWave(400, cue + Chunk("plst", Bytes(1, 1, 11, 1)))},
        {"a slice without a cue", CountingWave(400, cue + Chunk("plst", Bytes(1, 7, 10, 1)))}};
    for (const auto& [fault, bytes] : files)
        EXPECT_EQ(Decode(bytes).result, RexResult::FileCorrupt) << fault;

    // All 16000 entries play the same 30000 frames, so a small file asks for 480 million frames,
    // about three hours.
    std::string hoursOfSlices = Bytes(16000);
    for (int entry = 0; entry < 16000; ++entry)
        hoursOfSlices += Bytes(1, 30000, 1);
    EXPECT_EQ(Decode(CountingWave(30000, AcidChunk(1) + CueChunk({{0}}) + Chunk("plst", hoursOfSlices))).result,
              RexResult::OutOfMemory);
}

TEST(RexLibrary, RandomDamageIsRefusedOrPlayedButNeverReadOutOfBounds)
{
    // The fixed seed makes each run damage the same bytes.
    std::mt19937 random(1);
    const std::string whole = CountingWave(400, kPlayList);
    int refused = 0;
    for (int round = 0; round < 5000; ++round) {
        // Every fifth round also cuts the file, to one byte at least, since the remainder below
        // needs a size above zero.
        std::string damaged = whole.substr(0, round % 5 ? whole.size() : 1 + random() % whole.size());
        for (int change = 0; change < 6; ++change)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        const Decoded loop = Decode(damaged);
        refused += loop.result != RexResult::NoError;
        for (const Signal& slice : loop.slices)
            ASSERT_TRUE(IsFinite(slice));
    }
    // Both outcomes have to be common, or the rounds would test only the refusal or only the
    // playing.
    EXPECT_THAT(refused, testing::AllOf(testing::Gt(500), testing::Lt(4500)));
}

} // namespace
} // namespace marrowfen::test
