/*
 * Reports what one open window costs the processor at rest, marked busy, and with a message sheet
 * waiting on it. The three states follow one another in one process, and each is measured over the
 * same number of main loop ticks.
 */
#include "Bench.h"
#include "support/windowing/MainLoopHelpers.h"
#include "windowing/DApplication.h"
#include "windowing/DWindow.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <ctime>

using namespace marrowfen;

namespace {

constexpr int kMeasuredTicks = 90;

/// What the whole process uses while the main loop runs, in percent of one core.
double ProcessorPercent()
{
    const std::clock_t start = std::clock();
    const double seconds = bench::SecondsFor([] { test::PumpTicks(kMeasuredTicks); });
    // The clock adds up the processor time of the process's threads: 0.3 seconds used in 1.5 gives
    // 20, and several busy threads can pass 100.
    return 100.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / seconds;
}

} // namespace

int main()
{
    test::UseTestDisplay();
    DApplication app("app");
    app.Launch();
    DWindow window("window", {100, 100, 1024, 688});
    app.AddChild(window);
    window.Open();
    if (!test::PumpUntilActive(window))
        return 1;
    bench::Report("window_idle_cpu_percent", ProcessorPercent());

    window.SetBusy(true);
    bench::Report("window_busy_cpu_percent", ProcessorPercent());

    DMessageDialog box(DMessageType::Information, "", "Waiting for an answer.");
    box.ShowSheet(&window);
    if (!test::PumpUntilDialog())
        return 1;
    bench::Report("dialog_idle_cpu_percent", ProcessorPercent());
}
