// The program on ALSA's ways in to PipeWire, as a musician meets it without the server's JACK interface: PipeWire's
// own ALSA plug-in, and ALSA's PulseAudio device served by PipeWire's PulseAudio server. How much of what it monitors
// is lost while another program holds the graph at a large quantum, and where its takes land, also across changes.

#include "Bench.h"

#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/Studio.h"
#include "support/PrivateHome.h"
#include "support/engine/NoiseGaps.h"
#include "support/engine/PipeWireServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr size_t kSecond = 44'100;
constexpr float kNoiseLevel = 0.3f;
constexpr char kServedArgument[] = "--served";
constexpr size_t kBar = 88'200;

/// A device of the list, and whether the server must serve PulseAudio's clients for it.
struct Road {
    const char* device;
    bool pulse;
    const char* figures;
};
constexpr Road kRoads[] = {{kAlsasRoad, false, "pipewire_alsa"}, {"PulseAudio Sound Server", true, "pipewire_pulse"}};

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
    return static_cast<double>(FramesInGaps(heard)) / static_cast<double>(heard.size());
}

void ReportSilentShares(const Road& road)
{
    PipeWireServer server(/*cable=*/false);
    if (road.pulse)
        server.ServePulseClients();
    JackProbe probe;
    PipeWireServer::LinkTheProbe();
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(road.device);
    studio.Start();
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove", "Return");
    studio.WaitUntilReady();

    probe.Play(StereoSignal::Noise(kSecond, kNoiseLevel), 0, /*looped=*/true);
    for (size_t waited = 0; probe.Recording().Peak() < kNoiseLevel / 2; waited += kSecond / 10)
        if (waited > 10 * kSecond || !probe.WaitForFrames(kSecond / 10))
            throw std::runtime_error("The program does not monitor the noise.");
    const std::string name = road.pulse ? std::string(road.figures) + "_silent_share_at_" : "pipewire_silent_share_at_";
    bench::Report(name + "1024", SilentShareAt(server, probe, 1024));
    bench::Report(name + "2048", SilentShareAt(server, probe, 2048));
    studio.Quit();
}

/// How far from where the drummer played a take lands, which came back over the card's own cable while the graph was
/// held at the first of the quanta, and changed to each of the others a bar later than the last: the largest distance
/// of any of its bars. The cable is the server's, and adds nothing that a device could not measure.
int TakeOffset(const Road& road, std::initializer_list<int> quanta)
{
    PipeWireServer server;
    if (road.pulse)
        server.ServePulseClients();
    server.ForceQuantum(*quanta.begin());
    Studio studio(AudioSystem::AsSetUp);
    Studio::ChooseDevice(road.device);
    studio.Launch();
    const int quantum = *quanta.begin();
    if (!road.pulse && quantum > 512)
        studio.WaitForLog("periods of " + std::to_string(quantum / 4) + " frames for the server's quantum");
    const int bars = static_cast<int>(quanta.size()) + 1;
    studio.EnterNumber("riffrecorder.Length", bars);
    studio.RecordATake([&] {
        for (auto next = quanta.begin() + 1; next != quanta.end(); ++next) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            server.ForceQuantum(*next);
        }
    });
    const EchoedTake echo = MixDownWithoutTheTake(studio);
    int largest = 0;
    for (size_t bar = 0; bar < echo.take.size() / kBar; ++bar)
        largest = std::max(largest, std::abs(OffsetOf(echo, bar * kBar, (bar + 1) * kBar)));
    return largest;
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
    for (const Road& road : kRoads) {
        int offset = 0;
        for (const auto quanta : {std::initializer_list<int>{128}, {1024}, {2048}, {128, 1024, 256}})
            offset = std::max(offset, TakeOffset(road, quanta));
        bench::Report(std::string(road.figures) + "_take_offset_samples", offset);
    }
    for (const Road& road : kRoads)
        ReportSilentShares(road);
}
