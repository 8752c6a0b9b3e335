#include "app/AudioThreadLog.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DebugLog.h"

#include <atomic>

namespace marrowfen {

void LogAudioThreadBreaches()
{
    AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        static std::atomic<bool> logged[] = {false, false, false};
        if (!logged[static_cast<int>(breach)].exchange(true))
            DebugLog("%s: %s\n", kAudioThreadBreachLog, AudioThreadRules::Describe(breach));
    });
}

} // namespace marrowfen
