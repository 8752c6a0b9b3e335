#include "e2e/fixture/Studio.h"
#include "support/engine/NoiseGaps.h"
#include "support/engine/PipeWireServer.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>

#include <string>

// ALSA's PulseAudio device on a PipeWire desktop, while another program changes the graph's quantum under the program.
// The probe is a client of the graph of its own, through PipeWire's JACK library: it plays noise into the card's
// input without end and hears the card's output, over the change.

namespace marrowfen::test {
namespace {

constexpr size_t kSecond = 44'100;
constexpr float kNoiseLevel = 0.3f;
constexpr int kPeriod = 128;
constexpr char kPulseRoad[] = "PulseAudio Sound Server";

class NoiseOnPulsesRoadAcrossARise : public testing::TestWithParam<int> {};

// The program monitors the noise at a quantum of 128 when another program raises it, as a desktop's player does at
// any moment. The graph takes a whole larger quantum at once, which the device's playback did not hold; once the
// device has followed the new quantum, the noise comes out whole, second after second.
TEST_P(NoiseOnPulsesRoadAcrossARise, MonitoredNoiseComesOutWithoutASilentFrameOnceTheDeviceHasFollowed)
{
    const int quantum = GetParam();
    PipeWireServer server(/*cable=*/false);
    server.ServePulseClients();
    server.ForceQuantum(kPeriod);
    JackProbe probe;
    PipeWireServer::LinkTheProbe();
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(kPulseRoad);
    studio.Launch();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    probe.Play(StereoSignal::Noise(kSecond, kNoiseLevel), 0, /*looped=*/true);
    ASSERT_TRUE(WaitUntil([&] { return probe.Recording().Peak() > kNoiseLevel / 2; }));

    server.ForceQuantum(quantum);
    studio.WaitForLog("quantum = " + std::to_string(quantum));
    // What the device wrote before it had followed is still on its way out.
    ASSERT_TRUE(probe.WaitForFrames(kSecond));
    probe.ClearRecording();
    ASSERT_TRUE(probe.WaitForFrames(5 * kSecond));
    const std::vector<float> heard = probe.Recording().left;
    studio.Quit();

    EXPECT_EQ(FramesInGaps(heard), 0u);
}

INSTANTIATE_TEST_SUITE_P(Quanta, NoiseOnPulsesRoadAcrossARise, testing::Values(1024, 2048));

} // namespace
} // namespace marrowfen::test
