// Finding a mobile recorder, and making sense of what it serves.

#include "app/mobile/DeviceSongs.h"
#include "app/mobile/DeviceTracks.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "network/DeviceDiscovery.h"
#include "support/TestEnvironment.h"
#include "support/app/LocalNetwork.h"
#include "support/app/StandInServices.h"
#include "support/backing/WaveBytes.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(DeviceDiscovery, FindsNothingWithoutADaemon)
{
    EXPECT_EQ(BrowseForMobileDevice().host, "");
}

TEST(DeviceDiscovery, FindsOnlyAServiceWhoseNameEndsWithARecorders)
{
    LocalNetwork network;
    // Announcing a service needs a network of the test's own, which not every machine permits; the
    // test is then skipped and not failed.
    if (!network.Exists())
        GTEST_SKIP() << LocalNetwork::kNotPermitted;

    // Has the recorder's word in its name, but not at the end, so it must be passed over.
    network.Announce("Deskreel printer", 8001);
    EXPECT_EQ(BrowseForMobileDevice().host, "");

    network.Announce("Ada's Deskreel", 8002);
    const DMobileDevice device = BrowseForMobileDevice();
    EXPECT_EQ(device.serviceName, "Ada's Deskreel");
    EXPECT_EQ(device.Address(), "http://127.0.0.1:8002/");
}

TEST(DeviceSongs, ComeFromTheListOrElseFromThePage)
{
    StandInWebServer device;
    const auto names = [&] { return FetchSongNames(device.Address("/")); };
    // Nothing is served yet, and a device that gives no answer differs from one with an empty list
    // of songs.
    EXPECT_EQ(names(), std::nullopt);

    // Two links lead to tracks of the same song, which must be listed once: the name is the link
    // without its last part.
    device.Serve("/", R"(<p><a class="downloadButton" href="/One/track_1.wav">1</a>
        <a class="downloadButton" href="/One/track_2.wav">2</a><a class="downloadButton" href="/Two/track_1.wav">1</a>)");
    EXPECT_THAT(names(), Optional(ElementsAre("/One", "/Two")));

    // The page is still being served, so this shows that the list takes precedence. The last key
    // has no value after it and is left out.
    device.Serve("/sessions.plist", PropertyList({{"name", "<string>Idea</string>"}}) + "\t<key>name</key>\n");
    EXPECT_THAT(names(), Optional(ElementsAre("Idea")));

    device.Serve("/sessions.plist", "");
    EXPECT_EQ(names(), std::nullopt);
}

// The list is taken by value because it is altered here: its values are wrapped as reals, and the
// flags are then appended as further entries under the key "data".
std::string Description(const std::vector<int>& flags, std::vector<std::pair<std::string, std::string>> reals = {})
{
    for (auto& [key, value] : reals)
        value = "<real>" + value + "</real>";
    for (const int flag : flags)
        reals.emplace_back("data", "<integer>" + std::to_string(flag) + "</integer>");
    return PropertyList(reals);
}

TEST(DeviceSong, BecomesALayerForEachRecordedTrack)
{
    // The flags stand for tracks 0 to 3, and only a 1 makes a layer: the 2 of the last track
    // counts no more than the 0 of the second. Pans and levels are matched to tracks by position,
    // so layer 2 gets the third of each.
    const auto song = DDeviceSong::Parse(Description({1, 0, 1, 2}, {{"pan", "0"},
                                                                    {"pan", "1"},
                                                                    {"pan", "0.5"},
                                                                    {"level", "0.34"},
                                                                    {"level", "0"},
                                                                    {"level", "1"},
                                                                    {"tempo", "0"}}));
    ASSERT_TRUE(song);
    const DMessagePtr riff = song->RiffValues("/imports/TAPERIFF.rif");

    // A pan from 0 to 1 is spread over -1 to 1, so 0 becomes -1 and 0.5 becomes 0. The fallback of
    // 9 is none of the expected values, so a missing key cannot pass unnoticed.
    EXPECT_FLOAT_EQ(riff->FloatOr(".TAPERIFF.layer0.Panner.pan.pan", 9), -1);
    EXPECT_FLOAT_EQ(riff->FloatOr(".TAPERIFF.layer0.gain.gain", 9), 0.125f);
    EXPECT_FLOAT_EQ(riff->FloatOr(".TAPERIFF.layer2.Panner.pan.pan", 9), 0);
    EXPECT_FLOAT_EQ(riff->FloatOr(".TAPERIFF.layer2.gain.gain", 9), 8);
    // Layers count from 0 but track files from 1, and a track that is left out does not move the
    // later ones up.
    EXPECT_EQ(riff->StringOr(".TAPERIFF.recorder.layer2.fullpath"), "riffs/TAPERIFF/track_3.psi");
    EXPECT_FALSE(riff->Has(".TAPERIFF.recorder.layer1") || riff->Has(".TAPERIFF.recorder.layer3"));
    // A tempo of 0 is of no use and is replaced by a default.
    EXPECT_EQ(riff->Int64Or(".TAPERIFF.transport.tempo", 0), 120'000);
    EXPECT_FLOAT_EQ(FaderToGain(0), 0);
    EXPECT_FLOAT_EQ(FaderToGain(0.66f), 1);
}

TEST(DeviceSong, SurvivesMissingAndSenselessValues)
{
    // Three flags are too few for a song, and the next line has a key without any value; both are
    // refused as a whole.
    EXPECT_FALSE(DDeviceSong::Parse(Description({1, 1, 1})));
    EXPECT_FALSE(DDeviceSong::Parse("\t<key>data</key>\n"));

    const auto song =
        DDeviceSong::Parse(Description({1, 1, 0, 0}, {{"pan", "40"}, {"gain", "0.5"}, {"gain", "1e300"}}));
    ASSERT_TRUE(song);
    // A pan of 40 is limited to 1, and a missing one becomes 0, the middle. The gain of 1e300 is
    // beyond what a float can hold and gives way to 1, while 0.5 is kept.
    EXPECT_THAT(song->tracks, ElementsAre(testing::FieldsAre(1, 1.0f, 0.5f), testing::FieldsAre(2, 0.0f, 1.0f)));
}

TEST(DeviceTrack, IsConvertedOnlyWhenAllOfItsAudioIsThere)
{
    const std::string format = FormatChunk(1);
    const std::string audio = DataChunk({1, -2});
    // The expected layer has no header and holds each sample twice, once for each side: 1, -2
    // becomes 1, 1, -2, -2.
    const std::string stereo = Bytes(int16_t{1}, int16_t{1}, int16_t{-2}, int16_t{-2});
    // Longer than the pieces in which it is read.
    std::vector<int16_t> ramp(5'001);
    std::string rampInStereo;
    for (size_t index = 0; index < ramp.size(); ++index) {
        // The product outgrows 16 bits towards the end and wraps: index 4681 gives 32767 and index
        // 4682 gives -32762. The ramp therefore covers negative samples too.
        ramp[index] = static_cast<int16_t>(index * 7);
        rampInStereo += Bytes(ramp[index], ramp[index]);
    }
    // A layer of nullopt means that the file must be refused, which differs from "", a proper
    // recording without samples. The long chunk has an odd length of 70,001 bytes, and chunks of a
    // wave file start at even offsets, hence the extra zero byte. "odd" is three bytes, which is
    // one and a half samples.
    const struct {
        const char* name;
        std::string wave;
        std::optional<std::string> layer;
    } kCases[] = {
        {"plain", WaveFile(format + audio), stereo},
        {"a long chunk first", WaveFile(format + Chunk("LIST", std::string(70'001, 'x')) + '\0' + audio), stereo},
        {"many pieces", WaveFile(format + DataChunk(ramp)), rampInStereo},
        {"a chunk after the audio", WaveFile(format + audio + Chunk("LIST", "tail")), stereo},
        {"empty", WaveFile(format + DataChunk({})), ""},
        {"audio behind a length of 0", WaveFile(format + DataChunk({}) + "more"), std::nullopt},
        {"a chunk longer than the file", WaveFile(format + "LIST" + Bytes(0xFFFFFFFFu) + audio), std::nullopt},
        {"no audio chunk", WaveFile(format), std::nullopt},
        {"cut short", WaveFile(format + audio.substr(0, audio.size() - 1)), std::nullopt},
        {"half a sample", WaveFile(format + Chunk("data", "odd")), std::nullopt},
        {"garbage", "<html>This is not audio, and has no data in it.</html>", std::nullopt},
    };

    const std::string folder = MakeScratchFolder();
    for (const auto& [name, wave, layer] : kCases) {
        SCOPED_TRACE(name);
        WriteFile(folder + "/in", wave);
        // Both streams are temporaries that end with this statement, so the output is closed
        // before it is read back. The callback checks that the total is above 0, so that progress
        // can be worked out by dividing by it.
        const bool converted = ConvertTrack(*DFileStream::Open(folder + "/in", StreamMode::Read),
                                            *DFileStream::CreateOrReplace(folder + "/out", StreamMode::Write),
                                            [](int64_t, int64_t trackBytes) { EXPECT_GT(trackBytes, 0); });
        // What a refused track left in the output is not looked at; only the refusal counts.
        EXPECT_EQ(converted ? std::optional(ReadFile(folder + "/out")) : std::nullopt, layer);
    }
}

TEST(DeviceTrack, TheOldFolderGoesOnlyWhenTheNewOneIsInPlace)
{
    const std::string root = MakeScratchFolder();
    WriteFile(root + "/song/old", "old");
    // Stays open throughout, so the swap has to work while a file of the old folder is being read.
    const auto playing = DFileStream::Open(root + "/song/old", StreamMode::Read);

    // The staged folder does not exist yet, so the swap must fail and leave the old one as it was.
    EXPECT_FALSE(SwapInFolder(root + "/staged/", root + "/song/"));
    EXPECT_EQ(ReadFile(root + "/song/old"), "old");

    WriteFile(root + "/staged/new", "new");
    EXPECT_TRUE(SwapInFolder(root + "/staged/", root + "/song/"));
    // Lists every file below the root, so that remains of the old folder under some other name
    // would show up as well.
    EXPECT_EQ(RunCommand("cd " + root + " && find . -type f").output, "./song/new\n");
}

} // namespace
} // namespace marrowfen::test
