#include "app/AudioThreadLog.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DebugLog.h"

#include <atomic>

namespace marrowfen {

void LogAudioThreadBreaches()
{
    AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        static std::atomic<bool> logged[AudioThreadRules::kBreachKinds] = {};
        const bool waited = breach == AudioThreadRules::Breach::TreeLockWait;
        if (!logged[static_cast<size_t>(breach)].exchange(true))
            DebugLog("%s: %s\n", waited ? kTreeLockWaitLog : kAudioThreadBreachLog, AudioThreadRules::Describe(breach));
    });
}

} // namespace marrowfen
