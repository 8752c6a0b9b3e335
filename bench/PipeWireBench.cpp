// The program on PipeWire: the round trip that a musician hears of their playing on the road that a fresh start takes,
// ALSA's default device, and what a change of the server's quantum costs while it plays, on that road and on a card
// through PipeWire's JACK.

#include "Bench.h"

#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/Studio.h"
#include "foundation/files/DPreferences.h"
#include "support/PrivateHome.h"
#include "support/engine/PipeWireServer.h"

#include <unistd.h>

#include <algorithm>
#include <string>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr size_t kSecond = 44'100;
constexpr float kNoteLevel = 0.5f;
constexpr float kToneLevel = 0.2f;
constexpr int kChangedQuantum = 512;
/// A steady tone crosses zero, but never stays there for longer than this.
constexpr size_t kLongestZeroRun = 2;
constexpr char kServedArgument[] = "--served";

void Shell(const std::string& command)
{
    if (const CommandResult result = RunCommand(command); result.status != 0)
        throw std::runtime_error(command + ": " + result.output);
}

/// The probe plays into the card's input, and hears what the card plays. As a JACK client it holds PipeWire's graph at
/// 1024 frames, as any JACK program beside ours would, so the round trip measured is the longer one.
void WireTheProbeToTheCard()
{
    for (const auto& [probe, card] : {std::pair{"1", "FL"}, {"2", "FR"}}) {
        Shell(std::string("pw-link probe:capture_") + probe + " card-in:input_" + card);
        Shell(std::string("pw-link card-out:monitor_") + card + " probe:playback_" + probe);
    }
}

/// As Audio setup would, which also stores the card's own choice of inputs: its capture pair, after its output's
/// monitor.
void ChooseTheCard()
{
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(
        MakeMessage(kMsgReadState, {{"DeviceName", PipeWireServer::kCardDeviceName}, {"InputChannel", 1}}));
    DPreferences::Destroy();
}

/// With the card's cable, a note that the program monitors goes round and round; the time between two arrivals is
/// the whole round trip, whatever the moment the probe played it.
double RoundTripMilliseconds(JackProbe& probe)
{
    probe.ClearRecording();
    probe.Play(StereoSignal::Constant(1, kNoteLevel, kNoteLevel));
    if (!probe.WaitForFrames(kSecond))
        throw std::runtime_error("PipeWire has stopped running its graph.");
    return 1000.0 * static_cast<double>(RoundTripOfANote(probe.Recording().left, kNoteLevel)) / kSecond;
}

/// The frames of silence in a steady tone that the program monitors while the server changes its quantum and back.
size_t DroppedFramesAtQuantumChanges(const PipeWireServer& server, JackProbe& probe)
{
    probe.Play(StereoSignal::Sine(kSecond, 441, kToneLevel), 0, /*looped=*/true);
    probe.ClearRecording();
    for (size_t waited = 0; probe.Recording().Peak() < kToneLevel / 2; waited += kSecond / 10)
        if (waited > 10 * kSecond || !probe.WaitForFrames(kSecond / 10))
            throw std::runtime_error("The program does not monitor the tone.");
    probe.ClearRecording();
    for (const int quantum : {kChangedQuantum, 0}) {
        server.ForceQuantum(quantum);
        if (!probe.WaitForFrames(kSecond))
            throw std::runtime_error("PipeWire has stopped running its graph.");
    }
    const std::vector<float> heard = probe.Recording().left;
    size_t dropped = 0;
    size_t run = 0;
    for (const float sample : heard) {
        run = sample == 0.0f ? run + 1 : 0;
        if (run == kLongestZeroRun + 1)
            dropped += run;
        else if (run > kLongestZeroRun)
            ++dropped;
    }
    return dropped;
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
    const PipeWireServer server(/*cable=*/true);
    JackProbe probe;
    WireTheProbeToTheCard();
    Studio studio(AudioSystem::AsSetUp);
    studio.Launch();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove", "Return");
    studio.WaitUntilReady();

    bench::Report("pipewire_default_latency_ms", RoundTripMilliseconds(probe));
    // Without the cable the tone goes through once, and a gap in it is one that the program left.
    server.RemoveCable();
    const size_t throughAlsa = DroppedFramesAtQuantumChanges(server, probe);
    studio.Quit();

    // The card through PipeWire's JACK, whose callbacks change size with the quantum. A start asks again whether the
    // program is to monitor.
    ChooseTheCard();
    studio.Start();
    studio.WaitForLaunch();
    studio.AnswerDialog("Fretgrove", "Return");
    studio.WaitUntilReady();
    const size_t throughJack = DroppedFramesAtQuantumChanges(server, probe);
    studio.Quit();
    bench::Report("pipewire_quantum_change_dropped_frames", static_cast<double>(std::max(throughAlsa, throughJack)));
}
