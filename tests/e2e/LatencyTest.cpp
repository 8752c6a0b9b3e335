#include "e2e/fixture/Loopback.h"

#include <gtest/gtest.h>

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
    const auto [before, after] = GetParam();
    Studio studio(Studio::Loopback{.period = before, .converterFrames = kConverterFrames});
    JackProbe& loopback = studio.Interface();
    const EchoedTake echo = RecordTheDrummer(studio, 2, [&] {
        loopback.ClearRecording();
        ASSERT_TRUE(loopback.WaitForFrames(kBar));
        loopback.SetServerBufferSize(after);
    });
    ASSERT_EQ(echo.take.size(), 2 * kBar);
    EXPECT_NEAR(OffsetOf(echo, 0, kBar / 2), 0, 1) << "before";
    EXPECT_NEAR(OffsetOf(echo, 3 * kBar / 2, 2 * kBar), 0, 1) << "after";
}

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
