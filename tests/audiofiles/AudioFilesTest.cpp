/*
 * Checks the writers of wave, loop, raw, Ogg and WavPack files, mainly by having independent
 * command line programs read back what was written. Two tones of different pitch serve as the left
 * and right channels, so swapped or mixed-up sides show as wrong samples. A test writes them
 * through a stream in its own scratch folder, then runs a program there and compares the decoded
 * samples, sizes or tags. Full disks are played by a stream with limited room, and the WavPack
 * stream is also read and positioned directly.
 */
#include "audiofiles/DAcidizedWaveFile.h"
#include "audiofiles/DOggFile.h"
#include "audiofiles/DRawAudioFile.h"
#include "audiofiles/DWavPackStream.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace marrowfen::test {
namespace {

using testing::HasSubstr;

constexpr float kRate = 44100;

// The peak of 0.5 stays well below full scale, so no format has to clip it.
std::vector<float> Tone(float hertz, size_t frames)
{
    std::vector<float> tone(frames);
    for (size_t frame = 0; frame < frames; ++frame)
        tone[frame] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hertz * frame / kRate));
    return tone;
}

// Takes the bytes as they are, in the machine's own order. A header would be read as samples, so
// this suits only files that have none.
template <class T>
std::vector<T> ReadSamples(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

/// A file on a disk that fills up.
class LimitedStream : public DStream {
public:
    explicit LimitedStream(int64_t room) : mRoom(room) {}
    bool IsOpen() const override { return true; }
    std::string GetPath() const override { return "limited"; }
    bool Supports(StreamCapability) const override { return true; }
    int64_t GetLength() override { return 0; }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, SeekOrigin) override { return 0; }
    // Takes what fits and reports the short count instead of throwing, so noticing it is left to
    // the writer. With room for 100, a first write of 44 is taken whole, and of a next one of 100
    // only 56.
    int64_t Write(const void*, int64_t count) override
    {
        const int64_t taken = std::min(count, mRoom);
        mRoom -= taken;
        return taken;
    }
    // From here on each write takes nothing, whatever room was left.
    void Fill() { mRoom = 0; }

private:
    int64_t mRoom;
};

class AudioFiles : public testing::Test {
protected:
    // The file already holds a megabyte of other bytes. Were it not cut to nothing on opening, the
    // old tail would show up in the lengths and samples checked later.
    std::unique_ptr<DFileStream> OpenOverLongerFile(const std::string& name)
    {
        WriteFile(mFolder + name, std::string(1 << 20, 'x'));
        return DFileStream::Open(mFolder + name, StreamMode::Write);
    }

    // A command that fails also fails the test and shows its output, so callers need not check the
    // status.
    std::string Run(const std::string& command)
    {
        const CommandResult result = RunCommand("cd " + mFolder + " && " + command);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    const std::string mFolder = MakeScratchFolder() + "/";
    const std::vector<float> mLeft = Tone(440, 10000);
    const std::vector<float> mRight = Tone(660, 10000);
};

TEST_F(AudioFiles, ShortsSaturateAndRoundTowardZero)
{
    // Full scale is 32768, so 1 would be one too many and becomes 32767, while -1 fits. -0.00002
    // scales to about -0.66, which goes to 0 and not to -1. NaN has no nearest value and gives
    // silence.
    const std::pair<float, int> cases[] = {{1, 32767},     {-1, -32768},  {2, 32767},
                                           {-0.00002f, 0}, {0.5f, 16384}, {NAN, 0}};
    for (const auto& [sample, expected] : cases)
        EXPECT_EQ(DWaveFile::FloatToShort(sample), expected) << sample;
}

TEST_F(AudioFiles, SoxReadsBackWhatAWaveFileWasGiven)
{
    for (const int width : {DWaveFile::kInt16, DWaveFile::kFloat32}) {
        const auto stream = OpenOverLongerFile("mix.wav");
        // The writer is a temporary and is destroyed at the end of this statement, so the header
        // has to be complete without a call to Close.
        DWaveFile(stream.get(), kRate, width, 2).Write(mLeft.data(), mRight.data(), 10000);
        // A header of 44 bytes and 20000 samples: 40044 bytes with 2 to a sample, 80044 with 4.
        EXPECT_EQ(stream->GetLength(), 44 + 20000 * width);

        Run("sox mix.wav -t f32 mix.raw");
        const std::vector<float> samples = ReadSamples<float>(mFolder + "mix.raw");
        ASSERT_EQ(samples.size(), 20000u);
        // One step of a 16-bit sample for shorts, which lose the fraction, and next to nothing for
        // floats.
        const float tolerance = width == DWaveFile::kInt16 ? 1 / 32768.0f : 1e-7f;
        for (size_t frame = 0; frame < 10000; ++frame) {
            ASSERT_NEAR(samples[2 * frame], mLeft[frame], tolerance);
            ASSERT_NEAR(samples[2 * frame + 1], mRight[frame], tolerance);
        }
    }
}

TEST_F(AudioFiles, LoopTagsAreReadByOtherPrograms)
{
    const auto stream = OpenOverLongerFile("loop.wav");
    DAcidizedWaveFile file(stream.get(), kRate, DWaveFile::kInt16, 2, {.tempo = 96.5f, .beats = 16, .kind = "DISK"});
    file.Write(mLeft.data(), mRight.data(), 1000);
    file.Close();

    // 12 bytes of RIFF header, 24 of format, 8 + 4000 of data and 8 + 24 of loop tags make 4076.
    // The RIFF size leaves out its own first 8 bytes, hence 4068 below.
    EXPECT_EQ(stream->GetLength(), 4076);
    const std::string info = Run("sndfile-info loop.wav");
    for (const char* line : {"RIFF : 4068\n", "data : 4000\n", "acid : 24", "0x000C", "Beats     : 16", "96.5"})
        EXPECT_THAT(info, HasSubstr(line));
}

TEST_F(AudioFiles, RawFileHoldsOnlyInterleavedFloats)
{
    const auto stream = OpenOverLongerFile("layer.psf");
    // Starts at frame 5 because both tones are 0 in frame 0, where the two sides could not be told
    // apart.
    DRawAudioFile(stream.get(), kRate, 2).Write(&mLeft[5], &mRight[5], 2);
    EXPECT_THAT(ReadSamples<float>(mFolder + "layer.psf"),
                testing::ElementsAre(mLeft[5], mRight[5], mLeft[6], mRight[6]));
}

TEST_F(AudioFiles, OggFileDecodesToTheSameSoundWithItsComments)
{
    const auto stream = OpenOverLongerFile("mix.ogg");
    DOggFile file(stream.get(), kRate, 2, DOggFile::kHighQuality);
    // Comments belong to the header of a Vorbis stream, so they are added before any sound is
    // written.
    file.AddComment("TITLE", "Slow Train");
    for (size_t frame = 0; frame < 10000; frame += 500)
        file.Write(&mLeft[frame], &mRight[frame], 500);
    // The encoder holds sound back until the end, so the exact count of 20000 samples depends on
    // this.
    file.Close();

    EXPECT_THAT(Run("ogginfo mix.ogg"), HasSubstr("TITLE=Slow Train"));
    Run("oggdec --raw -o mix.raw mix.ogg");
    const std::vector<int16_t> samples = ReadSamples<int16_t>(mFolder + "mix.raw");
    ASSERT_EQ(samples.size(), 20000u);
    for (size_t frame = 0; frame < 10000; ++frame) {
        // The encoding is lossy, so the sound is close but not equal.
        ASSERT_NEAR(samples[2 * frame] / 32768.0, mLeft[frame], 0.02);
        ASSERT_NEAR(samples[2 * frame + 1] / 32768.0, mRight[frame], 0.02);
    }
}

TEST_F(AudioFiles, AFullDiskThrowsFromWriteAndCloseButNotFromADestructor)
{
    using Maker = std::function<std::unique_ptr<DAudioFile>(DStream*)>;
    const Maker makers[] = {
        [](DStream* stream) { return std::make_unique<DWaveFile>(stream, kRate, 2, 2); },
        [](DStream* stream) { return std::make_unique<DAcidizedWaveFile>(stream, kRate, 2, 2, LoopTags{}); },
        [](DStream* stream) { return std::make_unique<DOggFile>(stream, kRate, 2, 0.3f); },
    };
    for (const Maker& make : makers) {
        LimitedStream small(100);
        // The file is destroyed while the exception is on its way. If its destructor threw too,
        // the program would be terminated.
        EXPECT_THROW(make(&small)->Write(mLeft.data(), mRight.data(), 10000), DException);

        // There is room for all the sound, so only what Close still has to write meets the full
        // disk. The file is declared after the stream and so is destroyed before it, with the disk
        // still full.
        LimitedStream fillsLate(1 << 20);
        const auto file = make(&fillsLate);
        file->Write(mLeft.data(), mRight.data(), 10000);
        fillsLate.Fill();
        EXPECT_THROW(file->Close(), DException);
    }
}

TEST_F(AudioFiles, WavPackLayerIsTheBitExactMeanOfBothSides)
{
    std::vector<int16_t> stereo, mean;
    for (size_t frame = 0; frame < 2500; ++frame) {
        stereo.push_back(DWaveFile::FloatToShort(mLeft[frame]));
        stereo.push_back(DWaveFile::FloatToShort(mRight[frame]));
        // Each side is halved before the sum, which cannot overflow but drops both remainders: 3
        // and 5 give 1 + 2 = 3, not 4.
        mean.push_back(stereo[2 * frame] / 2 + stereo[2 * frame + 1] / 2);
    }
    const auto stream = DWavPackStream::Open(mFolder + "take.wv", StreamMode::Write, DWavPackStream::kLossless, true);
    ASSERT_EQ(stream->Write(stereo.data(), 10000), 10000);

    // The position goes in as bytes and comes back as frames: 4096 bytes at 4 to a stereo frame
    // are frame 1024. The length is in bytes again.
    EXPECT_EQ(stream->Seek(4096, SeekOrigin::Start), 1024);
    EXPECT_EQ(stream->GetLength(), 10000);
    std::vector<int16_t> read(10000);
    ASSERT_EQ(stream->Read(read.data(), 20000), 10000 - 4096);
    // The one stored channel is read back as two equal sides, so samples 0 and 1 are both
    // mean[1024].
    for (size_t sample = 0; sample < 2 * (2500 - 1024); ++sample)
        ASSERT_EQ(read[sample], mean[1024 + sample / 2]);

    stream->SeekToEnd();
    EXPECT_EQ(stream->Read(read.data(), 4), 0);
    stream->Rewind();
    EXPECT_EQ(stream->Read(read.data(), 20000), 10000);

    // The file cannot be deleted while the stream is still open.
    EXPECT_FALSE(DPath::Delete(mFolder + "take.wv"));
    Run("wvunpack --raw take.wv -o take.raw");
    // The other program finds a single channel of 2500 samples, so the mean is what is stored and
    // not just what Read returns.
    EXPECT_EQ(ReadSamples<int16_t>(mFolder + "take.raw"), mean);
}

TEST_F(AudioFiles, WavPackFilesOfAnotherShapeAreRefused)
{
    Run("sox -n -b 16 -c 16 wide.wav synth 0.1 sine 440 && wavpack wide.wav && echo noise > damaged.wv");
    // Too many channels, no WavPack data and no file each give a null stream, not an exception.
    for (const char* name : {"wide.wv", "damaged.wv", "missing.wv"})
        EXPECT_EQ(DWavPackStream::Open(mFolder + name, StreamMode::Read, 0, true), nullptr) << name;
}

} // namespace
} // namespace marrowfen::test
