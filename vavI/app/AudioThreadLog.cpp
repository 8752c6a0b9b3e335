#include "app/AudioThreadLog.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DebugLog.h"

#include <atomic>

namespace marrowfen {

void LogAudioThreadBreaches()
{
    AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        static std::atomic<bool> allocationLogged = false, diskAccessLogged = false;
        std::atomic<bool>& logged =
            breach == AudioThreadRules::Breach::Allocation ? allocationLogged : diskAccessLogged;
        if (!logged.exchange(true))
            DebugLog("%s: %s\n", kAudioThreadBreachLog, AudioThreadRules::Describe(breach));
    });
}

} // namespace marrowfen
