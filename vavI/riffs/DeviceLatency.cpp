/*
 * Asks the looper's driver for both latencies at each call; a bay without a looper or driver gets
 * zeros.
 */
#include "riffs/DeviceLatency.h"

#include "engine/DDriverBay.h"
#include "engine/DLooperBay.h"

namespace marrowfen {

DeviceLatency DeviceLatency::Of(const DBay& bay)
{
    const DDriverBay* driver = bay.HasLooperBay() ? bay.GetLooperBay()->GetDriver() : nullptr;
    return driver ? DeviceLatency{driver->InputLatency(), driver->OutputLatency()} : DeviceLatency{};
}

} // namespace marrowfen
