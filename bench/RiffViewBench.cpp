// What it costs to open a song of twenty riffs, of four layers each, with the main window showing; and to leave it
// open.

#include "Bench.h"
#include "controls/DPanelView.h"
#include "support/PrivateHome.h"
#include "support/screens/ScreensFixture.h"

#include <ctime>

using namespace marrowfen;
using namespace marrowfen::bench;

namespace {

constexpr int kRiffs = 20;
constexpr int kLayers = 4;
constexpr int kIdleTicks = 90;

class Studio : public test::ScreensFixture {
public:
    void OpenSong()
    {
        // The model is recorded before the clock starts. Its saved values then serve all twenty
        // riffs, so no recording is timed.
        DRiffBay& model = AddRiff("riff0");
        for (int layer = 0; layer < kLayers; ++layer)
            RecordLayer();

        double windowSeconds = 0;
        Report("song_open_on_screen_seconds", SecondsFor([&] {
                   for (int number = 1; number <= kRiffs; ++number) {
                       const std::shared_ptr<DRiffBay> riff = mRig.MakeRiff("riff" + std::to_string(number));
                       mSwitcher.PostAddRiff(riff, nullptr);
                       mRig.Settle();
                       mRig.App().SendMessage(riff.get(), test::RiffRig::SavedValues(model, riff->Path()));
                       // Settling before the inner clock starts keeps the rig's own work out of
                       // the window's share, though it still counts in the whole time.
                       mRig.Settle();
                       windowSeconds += SecondsFor([&] { mWindow->ProcessMessages(); });
                   }
                   Settle();
               }));
        Report("song_open_window_share_seconds", windowSeconds);
        // A count rather than a time: it shows whether the last riff's layers really got their
        // panels. The name holds the number 20, so it must change along with kRiffs.
        Report("song_open_layers_of_last_riff",
               View("riffrecorder.LayerView.riff20View").ChildrenOfType<DPanelView>().size());
    }

    static void Idle()
    {
        // These ticks let work left over from opening the song run out before the measurement.
        test::PumpTicks(10);
        const std::clock_t start = std::clock();
        const double seconds = SecondsFor([] { test::PumpTicks(kIdleTicks); });
        // std::clock gives the processor time of the whole process, so 0.03 s of it within 1.5 s
        // is 2 percent of a core.
        Report("song_idle_core_percent", 100.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / seconds);
    }

private:
    void TestBody() override {}
};

} // namespace

int main()
{
    const test::PrivateHome home;
    Studio studio;
    studio.OpenSong();
    Studio::Idle();
}
