// The program on a PipeWire desktop, started afresh with nothing set: the road that it takes, where its takes land at
// several quanta and across changes of the quantum, the round trip that a musician hears of their playing and whether
// they hear it whole, and whether it lives through twenty changes of the quantum, each held as long as another program
// would hold it.

#include "Bench.h"

#include "e2e/fixture/Loopback.h"
#include "e2e/fixture/Studio.h"
#include "support/PrivateHome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr int kConverterFrames = 97;
constexpr size_t kSecond = 44'100;
constexpr size_t kBar = 88'200;
constexpr float kNoteLevel = 0.5f;
constexpr char kPipeWireRoad[] = "SET DEVICE device = PipeWire (JACK)";
/// Up and down the quanta that desktop programs ask for, twenty times.
constexpr int kChanges[] = {128,  256, 1024, 2048, 1024, 256,  128,  256, 1024, 2048,
                            1024, 256, 128,  256,  1024, 2048, 1024, 256, 128,  256};
constexpr auto kHeld = std::chrono::seconds(10);

/// A measurement that the program does not live through is no figure: it says why, and the others still run.
template <typename Measure>
double Measured(Measure&& measure)
{
    try {
        return measure();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nan("");
    }
}

/// The largest distance from its place of any bar of the take, leaving out the edges of each, where a change may fall.
int LargestOffset(const EchoedTake& echo)
{
    int largest = 0;
    for (size_t bar = 0; bar < echo.take.size() / kBar; ++bar)
        largest = std::max(largest, std::abs(OffsetOf(echo, bar * kBar + kBar / 8, (bar + 1) * kBar - kBar / 8)));
    return largest;
}

/// Gives how far from its place the take of three bars lands, with the quanta changed at each bar's end.
int TakeOffset(std::initializer_list<int> quanta, bool& tookPipeWire)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    PipeWireServer& desktop = studio.PipeWire();
    JackProbe& loopback = studio.Interface();
    desktop.ForceQuantum(*quanta.begin());
    const EchoedTake echo = RecordTheDrummer(studio, 3, [&] {
        loopback.ClearRecording();
        for (const int quantum : std::span(quanta.begin() + 1, quanta.end())) {
            if (!loopback.WaitForFrames(kBar))
                throw std::runtime_error("PipeWire has stopped running its graph.");
            desktop.ForceQuantum(quantum);
        }
    });
    tookPipeWire = tookPipeWire && studio.Process().CountInLog(kPipeWireRoad) == 1;
    return LargestOffset(echo);
}

/// How long a click is listened to as it goes round.
constexpr size_t kListened = 5 * kSecond;

/// The round trip, and whether the sound was heard whole on the way.
struct RoundTrip {
    double milliseconds;
    bool whole;
};

/// Whether the click was heard after each round trip from its first arrival on, and nowhere else. Each time round it
/// keeps nearly all of its level, so a click heard at less than half of the last arrival was lost, and anything more
/// than a tenth of it in between is out of turn. Says where it went wrong.
bool HeardEveryRoundTrip(const std::vector<float>& heard, size_t first, size_t roundTrip)
{
    float last = std::abs(heard[first]);
    for (size_t frame = first + 1; frame < heard.size(); ++frame) {
        const float level = std::abs(heard[frame]);
        const bool due = (frame - first) % roundTrip == 0;
        if (due ? level < last / 2 : level > last / 10) {
            std::fprintf(stderr,
                         "The click %s at frame %zu, %zu round trips of %zu frames after its first arrival: %g there, "
                         "%g before.\n",
                         due ? "was lost" : "was heard out of turn", frame, (frame - first) / roundTrip, roundTrip,
                         level, last);
            return false;
        }
        if (due)
            last = level;
    }
    return true;
}

/// With the loopback's cable, a click that the program monitors goes round and round, as loud as it was played; the
/// time between two arrivals is the whole round trip. The sound is heard whole when the click then comes back after
/// every round trip and never in between: a hole in either stream loses it, and a change of their delays moves it.
RoundTrip RoundTripOfAClick(JackProbe& loopback)
{
    loopback.ClearRecording();
    loopback.Play(StereoSignal::Constant(1, kNoteLevel, kNoteLevel));
    if (!loopback.WaitForFrames(kListened))
        throw std::runtime_error("PipeWire has stopped running its graph.");
    const std::vector<float> heard = loopback.Recording().left;
    const size_t roundTrip = RoundTripOfANote(heard, kNoteLevel);
    const auto first = std::ranges::find_if(heard, [](float sample) { return std::abs(sample) >= kNoteLevel / 10; });
    return {1000.0 * static_cast<double>(roundTrip) / kSecond,
            HeardEveryRoundTrip(heard, static_cast<size_t>(first - heard.begin()), roundTrip)};
}

/// Each start comes with fresh settings: the program's own monitoring is turned on, and its question answered.
void StartWithMonitoring(Studio& studio)
{
    studio.Start();
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove", "Return");
    studio.WaitUntilReady();
}

/// The round trip of a fresh start while another program holds the graph at that quantum. Each has a program of its
/// own, since a note goes round the cable for as long as the program monitors it.
RoundTrip RoundTripAt(int quantum)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    studio.PipeWire().ForceQuantum(quantum);
    StartWithMonitoring(studio);
    const RoundTrip roundTrip = RoundTripOfAClick(studio.Interface());
    studio.Quit();
    return roundTrip;
}

bool HearsTheDrummer(JackProbe& loopback)
{
    loopback.ClearRecording();
    return loopback.WaitForFrames(kBar) && loopback.Recording().Peak() > 0.05f;
}

/// Plays the song while the quantum changes twenty times, and gives 1 if the program ended meanwhile, which ends the
/// measurement: a program started again would first offer its song back. Afterwards it must still play.
int AbortsInTwentyChanges(bool& playsAfterwards)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    // The program's own monitoring keeps its input busy too.
    StartWithMonitoring(studio);
    studio.Switch("riffrecorder.Play", true);
    for (const int quantum : kChanges) {
        studio.PipeWire().ForceQuantum(quantum);
        std::this_thread::sleep_for(kHeld);
        if (!studio.Process().IsRunning())
            return 1;
    }
    playsAfterwards = HearsTheDrummer(studio.Interface());
    studio.Switch("riffrecorder.Stop", true);
    studio.Quit();
    return 0;
}

} // namespace

int main()
{
    const PrivateHome home;
    bool tookPipeWire = true;
    double offset = 0;
    for (const auto quanta : {std::initializer_list<int>{128}, {1024}, {128, 1024, 256}}) {
        const double measured = Measured([&] { return TakeOffset(quanta, tookPipeWire); });
        offset = std::isnan(measured) ? measured : std::max(offset, measured);
    }
    bench::Report("pipewire_fresh_start_road", tookPipeWire ? 1 : 0);
    bench::Report("pipewire_take_offset_samples", offset);

    for (const int quantum : {128, 1024}) {
        bool whole = false;
        bench::Report("pipewire_default_latency_ms_" + std::to_string(quantum), Measured([&] {
                          const RoundTrip roundTrip = RoundTripAt(quantum);
                          whole = roundTrip.whole;
                          return roundTrip.milliseconds;
                      }));
        bench::Report("pipewire_default_latency_heard_whole_" + std::to_string(quantum), whole ? 1 : 0);
    }

    bool playsAfterwards = false;
    bench::Report("pipewire_aborts_in_20_changes", Measured([&] { return AbortsInTwentyChanges(playsAfterwards); }));
    bench::Report("pipewire_plays_after_20_changes", playsAfterwards ? 1 : 0);
}
