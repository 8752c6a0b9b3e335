#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"
#include "support/engine/PipeWireServer.h"

#include <gmock/gmock.h>

// ALSA's way in to a sound server, as a musician meets it without the server's JACK interface: the drummer goes out
// through the card and comes back over its cable into a take.

namespace marrowfen::test {
namespace {

constexpr char kDefaultDevice[] = "Default ALSA Output (currently PipeWire Media Server)";
constexpr int kPeriod = 128;

/// Launches the program on ALSA's default device, records a take of the drummer in a riff of so many bars,
/// calling `duringTheTake` once Record has been pressed, and quits. The take and the mix-down of the riff without it.
/// A quantum that the device must follow with larger periods is followed before the take.
EchoedTake RecordTheDrummerOnTheDefaultDevice(Studio& studio, int bars, const std::function<void()>& duringTheTake,
                                              int quantum = kPeriod)
{
    Studio::ChooseDevice(kDefaultDevice);
    studio.Launch();
    if (quantum / 4 > kPeriod)
        studio.WaitForLog("periods of " + std::to_string(quantum / 4) + " frames for the server's quantum");
    studio.EnterNumber("riffrecorder.Length", bars);
    studio.RecordATake(duringTheTake);
    const EchoedTake echo = MixDownWithoutTheTake(studio);
    EXPECT_THAT(studio.Process().Log(), testing::HasSubstr("ALSA DUPLEX default"));
    return echo;
}

class AlsaRoadAtAQuantum : public testing::TestWithParam<int> {};

// Another program holds the server's graph at that many frames.
TEST_P(AlsaRoadAtAQuantum, TheTakeLandsWhereTheDrummerPlayedWithinAPeriod)
{
    const int quantum = GetParam();
    PipeWireServer server;
    server.ForceQuantum(quantum);
    Studio studio(AudioSystem::AsSetUp);
    const EchoedTake echo = RecordTheDrummerOnTheDefaultDevice(studio, 2, [] {}, quantum);

    EXPECT_NEAR(OffsetOf(echo, 0, echo.take.size()), 0, std::max(kPeriod, quantum / 4));
}

INSTANTIATE_TEST_SUITE_P(Quanta, AlsaRoadAtAQuantum, testing::Values(128, 1024, 2048));

// The quantum grows during the take, and shrinks again once the device has followed it: the round trip changes twice.
TEST(AlsaRoad, ATakeAcrossQuantumChangesIsWholeAndLandsWhereItWasPlayedInEachBar)
{
    constexpr size_t kBar = 88'200;
    constexpr int kBars = 4;
    PipeWireServer server;
    Studio studio(AudioSystem::AsSetUp);
    const EchoedTake echo = RecordTheDrummerOnTheDefaultDevice(studio, kBars, [&] {
        server.ForceQuantum(1024);
        studio.WaitForLog("periods of 256 frames for the server's quantum");
        server.ForceQuantum(256);
    });

    EXPECT_EQ(echo.take.size(), kBars * kBar);
    for (size_t bar = 0; bar < kBars; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_NEAR(OffsetOf(echo, bar * kBar, (bar + 1) * kBar), 0, 256);
    }
}

} // namespace
} // namespace marrowfen::test
