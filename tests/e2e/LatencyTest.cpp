#include "e2e/fixture/Loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace marrowfen::test {
namespace {

/// What a sound card's converters add to each round trip, on top of the server's periods.
constexpr int kConverterFrames = 97;
constexpr size_t kBar = 88'200;

class TakeOffset : public testing::TestWithParam<int> {};

TEST_P(TakeOffset, ATakeHoldsWhatTheMusicianHeardWhereItWasPlayed)
{
    Studio studio(Studio::Loopback{.period = GetParam(), .converterFrames = kConverterFrames});
    const EchoedTake echo = RecordTheDrummer(studio, 1);
    ASSERT_EQ(echo.take.size(), kBar);
    EXPECT_NEAR(OffsetOf(echo, 0, kBar), 0, 1);
}

INSTANTIATE_TEST_SUITE_P(Periods, TakeOffset, testing::Values(64, 128, 256, 1024));

struct SizeChange {
    int before;
    int after;
};

class TakeOffsetAcrossASizeChange : public testing::TestWithParam<SizeChange> {};

TEST_P(TakeOffsetAcrossASizeChange, ATakeStaysWhereItWasPlayedWhenTheServerChangesItsSizeMidway)
{
    const SizeChange change = GetParam();
    Studio studio(Studio::Loopback{.period = change.before, .converterFrames = kConverterFrames});
    JackProbe& loopback = studio.Interface();
    const EchoedTake echo = RecordTheDrummer(studio, 2, [&] {
        loopback.ClearRecording();
        ASSERT_TRUE(loopback.WaitForFrames(kBar));
        loopback.SetServerBufferSize(change.after);
    });
    ASSERT_EQ(echo.take.size(), 2 * kBar);
    EXPECT_NEAR(OffsetOf(echo, 0, kBar / 2), 0, 1) << "before";
    EXPECT_NEAR(OffsetOf(echo, 3 * kBar / 2, 2 * kBar), 0, 1) << "after";
}

class TakeOffsetAfterSizeChanges : public testing::TestWithParam<bool> {};

// A sound server changes its size whenever another program asks it to, and tells the new latencies some cycles later.
TEST_P(TakeOffsetAfterSizeChanges, EachTakeLandsWhereItWasPlayedAtTheSizeThatTheServerHasThen)
{
    const std::vector<int> sizes{256, 64, 1024};
    Studio studio(Studio::Loopback{.period = 128, .converterFrames = kConverterFrames});
    const std::vector<EchoedTake> echoes = RecordTheDrummerAfterEachSize(studio, sizes, GetParam());
    for (size_t index = 0; index < sizes.size(); ++index) {
        // One begun while the riff plays holds the rest of its pass.
        ASSERT_GT(echoes[index].take.size(), kBar / 4) << sizes[index];
        EXPECT_NEAR(OffsetOf(echoes[index], 0, kBar), 0, 1) << "at " << sizes[index] << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(StoppedAndPlaying, TakeOffsetAfterSizeChanges, testing::Bool(),
                         [](const auto& info) { return info.param ? "WhilePlaying" : "FromAStop"; });

TEST(AudioSetup, ShowsTheLatencyThatTheServerHasToldAfterEachChangeOfSize)
{
    constexpr char kSetupTitle[] = "Audio Setup";
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    JackProbe& loopback = studio.Interface();
    studio.Launch();
    studio.ClickForDialog("inputpanel.AudioSetup", kSetupTitle);
    // The loopback's capture ports declare a cycle and half of the converters' delay, its playback ports the rest.
    const auto shown = [&](int period) {
        return "AUDIO SETUP SHOWS a latency of " + std::to_string(period + kConverterFrames / 2) + " + " +
               std::to_string(kConverterFrames - kConverterFrames / 2) + " samples";
    };
    studio.WaitForLog(shown(256));
    for (const int period : {64, 128}) {
        loopback.SetServerBufferSize(period);
        studio.WaitForLog(shown(period));
    }
    studio.AnswerDialog(kSetupTitle);
    studio.Quit();
}

/// Where the loopback heard the take's frames: the take is its echo of what the program played.
size_t WhereHeard(const std::vector<float>& take, const std::vector<float>& heard)
{
    constexpr size_t kFrom = kBar / 2;
    constexpr size_t kWindow = 256;
    size_t best = 0;
    float bestDifference = 1e9f;
    for (size_t lag = 0; lag + kFrom + kWindow <= heard.size(); ++lag) {
        float difference = 0;
        for (size_t frame = kFrom; frame < kFrom + kWindow && difference < bestDifference; ++frame)
            difference = std::max(difference, std::abs(take[frame] - heard[frame + lag]));
        if (difference < bestDifference)
            std::tie(best, bestDifference) = std::pair(lag, difference);
    }
    return best;
}

/// How loud the layer was in what was heard from the take's frame `first` on, for so many frames.
double LayerHeard(const StoppedTake& stopped, size_t lag, size_t first, size_t frames)
{
    double heard = 0;
    double layer = 0;
    for (size_t frame = first; frame < first + frames; ++frame) {
        heard += double{stopped.heard[frame + lag]} * stopped.layer[frame];
        layer += double{stopped.layer[frame]} * stopped.layer[frame];
    }
    return heard / layer;
}

class StoppingATake : public testing::TestWithParam<int> {};

// The program stops playing at once, and the musician plays along until they hear it stop: their take ends there, and
// holds what they played in the last round trip before it.
TEST_P(StoppingATake, KeepsWhatTheMusicianPlayedUntilTheyHeardTheStop)
{
    Studio studio(Studio::Loopback{.period = GetParam(), .converterFrames = kConverterFrames});
    const StoppedTake stopped = RecordOverALayerAndStop(studio, 1.5);
    const size_t end = stopped.take.size();
    ASSERT_GT(end, kBar);
    ASSERT_LT(end, stopped.layer.size());
    const size_t lag = WhereHeard(stopped.take, stopped.heard);
    const auto frames = static_cast<size_t>(std::max(GetParam(), 256));
    ASSERT_LE(lag + end + frames, stopped.heard.size());

    EXPECT_GT(LayerHeard(stopped, lag, end - frames, frames), 0.5) << "before the take's end";
    EXPECT_LT(LayerHeard(stopped, lag, end, frames), 0.25) << "after it";
}

INSTANTIATE_TEST_SUITE_P(Periods, StoppingATake, testing::Values(64, 1024));

TEST(Monitoring, TheProgramAddsNothingToTheInterfacesRoundTrip)
{
    constexpr int kPeriod = 128;
    Studio studio(Studio::Loopback{.period = kPeriod, .converterFrames = kConverterFrames});
    EXPECT_EQ(MonitorExtraFrames(studio, kPeriod + kConverterFrames), 0);
}

INSTANTIATE_TEST_SUITE_P(LargerAndSmaller, TakeOffsetAcrossASizeChange,
                         testing::Values(SizeChange{256, 1024}, SizeChange{1024, 128}));

} // namespace
} // namespace marrowfen::test
