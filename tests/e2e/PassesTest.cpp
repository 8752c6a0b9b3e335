#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace marrowfen::test {
namespace {

constexpr size_t kSecond = 44'100;
constexpr double kTone = 1000;
constexpr float kPlayedLevel = 0.1f;

/// Of the left channel, over its middle second.
double ToneLevelOf(const StereoSignal& signal)
{
    const std::vector<float> samples = signal.Slice(signal.Frames() / 2 - kSecond / 2, kSecond).left;
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += double{samples[i]} * std::polar(1.0, 2 * std::numbers::pi * kTone * static_cast<double>(i) / kSecond);
    return 2 * std::abs(sum) / kSecond;
}

TEST(Passes, WithOneTakeOffEachPassIsATakeOfItsOwnAndEveryOneIsHeard)
{
    // Musicians play at the smallest size, where a pass ends within a short block.
    Studio studio(64, JackPacing::WaitsForClients);
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.Interface().Play(StereoSignal::Sine(kSecond, kTone, kPlayedLevel), 0, /*looped=*/true);
    studio.Switch("riffrecorder.SingleShotRecord", false);
    studio.Click("riffrecorder.Record");
    studio.WaitFor("three passes", [&] { return studio.LayerCount() >= 3; });
    studio.Switch("riffrecorder.Stop", true);
    studio.Interface().Play({});
    studio.WaitUntilReady();
    studio.AppendToSong(Brick(0, 0));

    const std::string song = MakeScratchFolder() + "/Passes.fgs";
    studio.SaveAs(song);
    const auto files = TakesOf(song);
    const size_t takes = files.size();
    ASSERT_GE(takes, 3u);
    for (size_t layer = 0; layer < takes; ++layer)
        EXPECT_EQ(RiffValue(song, "riff1", "layer" + std::to_string(layer) + ".mute"), "off") << layer;
    for (const auto& [name, bytes] : files) {
        const std::vector<float> left = LeftOfTake(bytes);
        EXPECT_NEAR(ToneLevelOf({left, left}), kPlayedLevel, kPlayedLevel / 10) << name;
    }

    // The passes are the same tone in the same phase, so the mix holds it once for each take.
    studio.MixDown(song + ".wav");
    EXPECT_NEAR(ToneLevelOf(Decode(song + ".wav")), static_cast<double>(takes) * kPlayedLevel, kPlayedLevel / 2);
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
