#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace marrowfen::test {
namespace {

/// What a sound card's converters add to each round trip, on top of the server's periods.
constexpr int kConverterFrames = 97;
constexpr size_t kBar = 88'200;
/// Further than any error that a take could have.
constexpr int kLongestOffset = 4096;

/// A take's entry holds 16-bit stereo frames.
std::vector<float> LeftOfTake(const std::string& bytes)
{
    std::vector<float> left(bytes.size() / 4);
    for (size_t frame = 0; frame < left.size(); ++frame) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 4 * frame, sizeof sample);
        left[frame] = static_cast<float>(sample) / 32768;
    }
    return left;
}

/// How late the take's frames from `first` to `last` lie against the riff as it was played: the lag at which they
/// match its mix-down best.
int OffsetOf(const std::vector<float>& take, const std::vector<float>& played, size_t first, size_t last)
{
    int best = 0;
    double bestMatch = -1;
    for (int lag = -kLongestOffset; lag <= kLongestOffset; ++lag) {
        double match = 0;
        for (size_t frame = first; frame < last; ++frame)
            match += double{take[frame]} * played[static_cast<size_t>(static_cast<int>(frame) - lag)];
        if (match > bestMatch)
            std::tie(best, bestMatch) = std::pair(lag, match);
    }
    return best;
}

/// Records one take of what the loopback hears, which is the drummer, and mixes the riff down without it.
struct EchoedTake {
    std::vector<float> take;
    std::vector<float> played;
};

EchoedTake RecordTheDrummer(
    Studio& studio, int bars, const std::function<void()>& duringTheTake = [] {})
{
    const std::string folder = MakeScratchFolder();
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", bars);
    // The drummer's kit loads in the background.
    JackProbe& loopback = studio.Interface();
    studio.Click("riffrecorder.Play");
    studio.WaitFor("the drummer", [&] { return loopback.WaitForFrames(4410) && loopback.Recording().Peak() > 0.05f; });
    studio.Switch("riffrecorder.Stop", true);
    studio.WaitUntilReady();

    studio.Switch("riffrecorder.SingleShotRecord", true);
    studio.Click("riffrecorder.Record");
    duringTheTake();
    studio.WaitUntilLit("riffrecorder.Play");
    studio.Switch("riffrecorder.Stop", true);
    studio.WaitFor("the new layer", [&] { return studio.LayerCount() == 1; });
    studio.Switch(LayerControl(0, "Mute"), true);
    studio.AppendToSong(Brick(0, 0));
    studio.SaveAs(folder + "/Echo.fgs");
    studio.MixDown(folder + "/Drums.wav");
    studio.Quit();

    const auto takes = TakesOf(folder + "/Echo.fgs");
    if (takes.size() != 1)
        throw std::runtime_error("The song has " + std::to_string(takes.size()) + " takes.");
    EchoedTake result{LeftOfTake(takes.begin()->second), Decode(folder + "/Drums.wav").left};
    result.played.resize(result.take.size() + kLongestOffset);
    return result;
}

class TakeOffset : public testing::TestWithParam<int> {};

TEST_P(TakeOffset, ATakeHoldsWhatTheMusicianHeardWhereItWasPlayed)
{
    Studio studio(Studio::Loopback{.period = GetParam(), .converterFrames = kConverterFrames});
    const EchoedTake echo = RecordTheDrummer(studio, 1);
    ASSERT_EQ(echo.take.size(), kBar);
    EXPECT_NEAR(OffsetOf(echo.take, echo.played, kLongestOffset, kBar - kLongestOffset), 0, 1);
}

INSTANTIATE_TEST_SUITE_P(Periods, TakeOffset, testing::Values(64, 128, 256, 1024));

struct SizeChange {
    int before;
    int after;
};

class TakeOffsetAcrossASizeChange : public testing::TestWithParam<SizeChange> {};

TEST_P(TakeOffsetAcrossASizeChange, ATakeStaysWhereItWasPlayedWhenTheServerChangesItsSizeMidway)
{
    const auto [before, after] = GetParam();
    Studio studio(Studio::Loopback{.period = before, .converterFrames = kConverterFrames});
    JackProbe& loopback = studio.Interface();
    const EchoedTake echo = RecordTheDrummer(studio, 2, [&] {
        loopback.ClearRecording();
        ASSERT_TRUE(loopback.WaitForFrames(kBar));
        loopback.SetServerBufferSize(after);
    });
    ASSERT_EQ(echo.take.size(), 2 * kBar);
    EXPECT_NEAR(OffsetOf(echo.take, echo.played, kLongestOffset, kBar / 2), 0, 1) << "before";
    EXPECT_NEAR(OffsetOf(echo.take, echo.played, 3 * kBar / 2, 2 * kBar - kLongestOffset), 0, 1) << "after";
}

INSTANTIATE_TEST_SUITE_P(LargerAndSmaller, TakeOffsetAcrossASizeChange,
                         testing::Values(SizeChange{256, 1024}, SizeChange{1024, 128}));

} // namespace
} // namespace marrowfen::test
