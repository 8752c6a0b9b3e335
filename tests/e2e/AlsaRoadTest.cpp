#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"
#include "support/engine/NoiseGaps.h"
#include "support/engine/PipeWireServer.h"

#include <gmock/gmock.h>

#include <cmath>

// ALSA's way in to a sound server, as a musician meets it without the server's JACK interface: the drummer goes out
// through the card and comes back over its cable into a take, and noise played into the card comes out of it whole.

namespace marrowfen::test {
namespace {

constexpr int kPeriod = 128;
constexpr float kNoiseLevel = 0.3f;

/// Launches the program, made on ALSA's road, records a take of the drummer in a riff of so many bars,
/// calling `duringTheTake` once Record has been pressed, and quits. The take and the mix-down of the riff without it.
/// A quantum that the device must follow with larger periods is followed before the take.
EchoedTake RecordTheDrummerOnTheDefaultDevice(Studio& studio, int bars, const std::function<void()>& duringTheTake,
                                              int quantum = kPeriod)
{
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
    Studio studio(AudioSystem::AlsasRoad);
    const EchoedTake echo = RecordTheDrummerOnTheDefaultDevice(
        studio, 2, [] {}, quantum);

    EXPECT_NEAR(OffsetOf(echo, 0, echo.take.size()), 0, std::max(kPeriod, quantum / 4));
}

INSTANTIATE_TEST_SUITE_P(Quanta, AlsaRoadAtAQuantum, testing::Values(128, 1024, 2048));

// The quantum grows during the take, and shrinks again once the device has followed it: the round trip changes twice.
TEST(AlsaRoad, ATakeAcrossQuantumChangesIsWholeAndLandsWhereItWasPlayedInEachBar)
{
    constexpr size_t kBar = 88'200;
    constexpr int kBars = 4;
    PipeWireServer server;
    Studio studio(AudioSystem::AlsasRoad);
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

/// Of the frames from the first loud one to the last, those that lie in runs of silence longer than noise has.
size_t SilentFramesOfNoise(const std::vector<float>& heard)
{
    const auto loud = [](float sample) { return std::abs(sample) > kNoiseLevel / 2; };
    const auto first = std::ranges::find_if(heard, loud);
    const auto last = std::ranges::find_if(heard.rbegin(), heard.rend(), loud).base();
    return first < last ? FramesInGaps(std::span(first, last)) : 0;
}

/// Launches the program, waits for its log to say `ready`, has it monitor its input, and plays noise through the card
/// while it does: what comes out of the card is as whole as what went in.
void ExpectMonitoredNoiseWhole(Studio& studio, PipeWireServer& server, const std::string& ready)
{
    const std::string folder = MakeScratchFolder();
    const std::string noise = folder + "/Noise.wav";
    RunCommand("sox -n -r 44100 -c 2 -b 16 " + noise + " synth 8 whitenoise vol " + std::to_string(kNoiseLevel));
    studio.Launch();
    studio.WaitForLog(ready);
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");

    server.PlayThroughTheCard(noise, folder + "/Entered.wav", folder + "/Heard.wav");
    const std::vector<float> entered = Decode(folder + "/Entered.wav").left;
    const std::vector<float> heard = Decode(folder + "/Heard.wav").left;
    studio.Quit();

    EXPECT_GT(heard.size(), 5 * 44'100u);
    EXPECT_LE(SilentFramesOfNoise(heard), SilentFramesOfNoise(entered));
}

class NoiseOnAlsasRoad : public testing::TestWithParam<int> {};

// While another program holds the server's graph at that many frames, noise played into the card's input and
// monitored by the program comes out of the card's output without a silent frame: neither of the device's streams
// runs dry or over. The player is a client of the server too, and on a busy machine now and then misses a cycle; what
// it never gave the card cannot come out of it.
TEST_P(NoiseOnAlsasRoad, MonitoredNoiseComesOutWithoutASilentFrame)
{
    const int quantum = GetParam();
    PipeWireServer server(/*cable=*/false);
    server.ForceQuantum(quantum);
    Studio studio(AudioSystem::AlsasRoad);
    ExpectMonitoredNoiseWhole(studio, server,
                              "periods of " + std::to_string(quantum / 4) + " frames for the server's quantum");
}

INSTANTIATE_TEST_SUITE_P(Quanta, NoiseOnAlsasRoad, testing::Values(1024, 2048));

// The same desktop served to PulseAudio's clients by PipeWire's own PulseAudio server, as a musician meets it who
// chooses ALSA's PulseAudio device.

constexpr char kPulseRoad[] = "PulseAudio Sound Server";

class PulseRoadAtAQuantum : public testing::TestWithParam<int> {};

TEST_P(PulseRoadAtAQuantum, TheTakeLandsWhereTheDrummerPlayedWithinAPeriod)
{
    PipeWireServer server;
    server.ServePulseClients();
    server.ForceQuantum(GetParam());
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(kPulseRoad);
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 2);
    studio.RecordATake();
    const EchoedTake echo = MixDownWithoutTheTake(studio);

    EXPECT_THAT(studio.Process().Log(), testing::HasSubstr("PULSE DUPLEX: periods of 128 frames, on PipeWire"));
    EXPECT_NEAR(OffsetOf(echo, 0, echo.take.size()), 0, kPeriod);
}

INSTANTIATE_TEST_SUITE_P(Quanta, PulseRoadAtAQuantum, testing::Values(128, 1024, 2048));

TEST(PulseRoad, ATakeAcrossQuantumChangesIsWholeAndLandsWhereItWasPlayedInEachBar)
{
    constexpr size_t kBar = 88'200;
    constexpr int kBars = 4;
    PipeWireServer server;
    server.ServePulseClients();
    server.ForceQuantum(128);
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(kPulseRoad);
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", kBars);
    studio.RecordATake([&] {
        server.ForceQuantum(1024);
        studio.WaitForLog("quantum = 1024");
        server.ForceQuantum(256);
    });
    const EchoedTake echo = MixDownWithoutTheTake(studio);

    EXPECT_EQ(echo.take.size(), kBars * kBar);
    for (size_t bar = 0; bar < kBars; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_NEAR(OffsetOf(echo, bar * kBar, (bar + 1) * kBar), 0, kPeriod);
    }
}

class NoiseOnPulsesRoad : public testing::TestWithParam<int> {};

TEST_P(NoiseOnPulsesRoad, MonitoredNoiseComesOutWithoutASilentFrame)
{
    const int quantum = GetParam();
    PipeWireServer server(/*cable=*/false);
    server.ServePulseClients();
    server.ForceQuantum(quantum);
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(kPulseRoad);
    ExpectMonitoredNoiseWhole(studio, server, "quantum = " + std::to_string(quantum));
}

INSTANTIATE_TEST_SUITE_P(Quanta, NoiseOnPulsesRoad, testing::Values(1024, 2048));

} // namespace
} // namespace marrowfen::test
