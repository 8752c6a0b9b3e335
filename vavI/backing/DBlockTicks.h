#pragma once

#include <cstdint>

namespace marrowfen {

class DTransportNode;

/// The ticks that the block being computed covers.
///
/// A transport advances after the bays have run, so its tick delta describes the block before. Players driven by
/// that would start one block late, and slip at every change of tempo.
struct DBlockTicks {
    /// Neither waits nor allocates.
    static DBlockTicks Of(const DTransportNode& transport, int frames);

    int64_t position = 0;
    /// What the transport will advance by, if it runs.
    uint32_t count = 0;
    /// How far past `position` the block's first sample lies, in ticks: about one at most.
    double phase = 0;
};

} // namespace marrowfen
