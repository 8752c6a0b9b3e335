#pragma once

#include <cstdint>

namespace marrowfen {

class DBay;

/// What the device in use adds to the sound on its way in and on its way out, in frames. A sound server may change it
/// with its buffer size at any moment, so it is asked afresh rather than kept from the set-up. 0 without a device.
struct DeviceLatency {
    int64_t input = 0;
    int64_t output = 0;

    static DeviceLatency Of(const DBay& bay);
    int64_t RoundTrip() const { return input + output; }
};

} // namespace marrowfen
