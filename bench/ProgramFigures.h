#pragma once

// What the benches of the real program measure alike: its idle load, and the time that it takes to open a song.

#include "Bench.h"

#include "e2e/fixture/Studio.h"

#include <chrono>
#include <string>
#include <thread>

namespace marrowfen::bench {

inline constexpr std::chrono::seconds kIdleTime{5};

/// The cores that the program keeps busy while nothing happens.
inline double IdleCores(test::Program& program)
{
    const double before = program.CpuSeconds();
    const double seconds = SecondsFor([] { std::this_thread::sleep_for(kIdleTime); });
    return (program.CpuSeconds() - before) / seconds;
}

/// From Return in the open dialog to a window that answers again.
inline double SecondsToOpen(test::Studio& studio, const std::string& song)
{
    constexpr char kLoaded[] = "SONG LOADED";
    const int loaded = studio.Process().CountInLog(kLoaded);
    studio.ClickForDialog("songview.open", "Open Song");
    studio.User().Key("ctrl+a");
    studio.User().Type(song);
    return SecondsFor([&] {
        studio.User().Key("Return");
        studio.WaitForLog(kLoaded, loaded + 1);
        studio.WaitUntilReady();
    });
}

} // namespace marrowfen::bench
