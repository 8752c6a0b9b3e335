/*
 * Installs a handler that logs the first breach of each kind, followed by the call stack that led
 * to it. Later breaches of a kind return early, so one that recurs in every block cannot flood the
 * log.
 */
#include "app/AudioThreadLog.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DebugLog.h"

#include <atomic>
#include <cstdlib>
#include <execinfo.h>

namespace marrowfen {

namespace {

constexpr int kFramesShown = 24;

/// Where the promise was broken, as the binary's offsets, for whoever reads the log.
void LogWhere()
{
    void* frames[kFramesShown];
    const int count = backtrace(frames, kFramesShown);
    char** names = backtrace_symbols(frames, count);
    if (!names)
        return;
    for (int frame = 1; frame < count; ++frame)
        DebugLog("    %s\n", names[frame]);
    // The names share one allocation, so they are not freed singly.
    std::free(names);
}

} // namespace

void LogAudioThreadBreaches()
{
    AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        static std::atomic<bool> logged[AudioThreadRules::kBreachKinds] = {};
        // Test and set are one step, so two threads cannot both log a kind.
        if (logged[static_cast<size_t>(breach)].exchange(true))
            return;
        DebugLog("%s: %s\n", kAudioThreadBreachLog, AudioThreadRules::Describe(breach));
        LogWhere();
    });
}

} // namespace marrowfen
