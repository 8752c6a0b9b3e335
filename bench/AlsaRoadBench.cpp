// The program on ALSA's way in to PipeWire, as a musician meets it without the server's JACK interface: how much of
// what it monitors is lost while another program holds the graph at a large quantum, and where its takes land.

#include "Bench.h"

#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/Studio.h"
#include "support/PrivateHome.h"
#include "support/engine/PipeWireServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr size_t kSecond = 44'100;
constexpr float kNoiseLevel = 0.3f;
/// Noise stays at zero for a frame now and then; a gap is longer.
constexpr size_t kLongestZeroRun = 2;
constexpr char kServedArgument[] = "--served";

void Shell(const std::string& command)
{
    if (const CommandResult result = RunCommand(command); result.status != 0)
        throw std::runtime_error(command + ": " + result.output);
}

/// The probe plays into the card's input, and hears what the card plays.
void WireTheProbeToTheCard()
{
    for (const auto& [probe, card] : {std::pair{"1", "FL"}, {"2", "FR"}}) {
        Shell(std::string("pw-link probe:capture_") + probe + " card-in:input_" + card);
        Shell(std::string("pw-link card-out:monitor_") + card + " probe:playback_" + probe);
    }
}

/// Of what the probe heard of the noise that the program monitors, the share that fell into gaps, over some seconds at
/// that quantum.
double SilentShareAt(const PipeWireServer& server, JackProbe& probe, int quantum)
{
    server.ForceQuantum(quantum);
    // Until the device has followed the quantum.
    if (!probe.WaitForFrames(kSecond))
        throw std::runtime_error("PipeWire has stopped running its graph.");
    probe.ClearRecording();
    if (!probe.WaitForFrames(5 * kSecond))
        throw std::runtime_error("PipeWire has stopped running its graph.");
    const std::vector<float> heard = probe.Recording().left;
    size_t silent = 0;
    size_t run = 0;
    for (const float sample : heard) {
        run = sample == 0.0f ? run + 1 : 0;
        if (run == kLongestZeroRun + 1)
            silent += run;
        else if (run > kLongestZeroRun)
            ++silent;
    }
    return static_cast<double>(silent) / static_cast<double>(heard.size());
}

void ReportSilentShares()
{
    const PipeWireServer server(/*cable=*/false);
    JackProbe probe;
    WireTheProbeToTheCard();
    Studio studio(AudioSystem::AlsasRoad);
    studio.Launch();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove", "Return");
    studio.WaitUntilReady();

    probe.Play(StereoSignal::Noise(kSecond, kNoiseLevel), 0, /*looped=*/true);
    for (size_t waited = 0; probe.Recording().Peak() < kNoiseLevel / 2; waited += kSecond / 10)
        if (waited > 10 * kSecond || !probe.WaitForFrames(kSecond / 10))
            throw std::runtime_error("The program does not monitor the noise.");
    bench::Report("pipewire_silent_share_at_1024", SilentShareAt(server, probe, 1024));
    bench::Report("pipewire_silent_share_at_2048", SilentShareAt(server, probe, 2048));
    studio.Quit();
}

/// How far from where the drummer played a take of two bars lands, which came back over the card's own cable while
/// the graph was held at that quantum. The cable is the server's, and adds nothing that a device could not measure.
int TakeOffsetAt(int quantum)
{
    PipeWireServer server;
    server.ForceQuantum(quantum);
    Studio studio(AudioSystem::AlsasRoad);
    studio.Launch();
    if (quantum > 512)
        studio.WaitForLog("periods of " + std::to_string(quantum / 4) + " frames for the server's quantum");
    studio.EnterNumber("riffrecorder.Length", 2);
    studio.RecordATake();
    const EchoedTake echo = MixDownWithoutTheTake(studio);
    return std::abs(OffsetOf(echo, 0, echo.take.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // The probe must reach PipeWire through its JACK library, which the loader chooses as the process starts.
    if (argc < 2 || argv[1] != std::string(kServedArgument)) {
        PipeWireServer::ServeJackClients();
        execl("/proc/self/exe", argv[0], kServedArgument, nullptr);
        return EXIT_FAILURE;
    }
    const PrivateHome home;
    int offset = 0;
    for (const int quantum : {128, 1024, 2048})
        offset = std::max(offset, TakeOffsetAt(quantum));
    bench::Report("pipewire_alsa_take_offset_samples", offset);
    // Last: the program keeps its monitoring on, and would ask about it at its next start.
    ReportSilentShares();
}
