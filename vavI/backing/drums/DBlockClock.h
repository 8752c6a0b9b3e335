#pragma once

#include <cstdint>
#include <optional>

namespace marrowfen {

class DTransportNode;

/// Tells which ticks fall into the block that a transport is about to play.
///
/// The transport's own tick position is rounded down and its tick advance is that of the block before, and a tick can
/// last several samples. So the ticks are worked out from the sample position instead, and each block takes up exactly
/// where the one before left off, across loop ends and changes of tempo.
class DBlockClock {
public:
    struct Span {
        uint32_t ticks = 0;
        /// How far into the block its first tick lies, in frames.
        double lead = 0;
        /// The riff does not loop and ends here; the ticks stop at its end.
        bool endsRiff = false;
    };

    // `rate` is the number of ticks counted for one of the transport's.

    /// The first tick of the coming block.
    int64_t Position(const DTransportNode& transport, double rate) const;
    Span Measure(const DTransportNode& transport, double rate, int frames) const;

    /// Notes that the coming block has been played.
    void Advance(const DTransportNode& transport, int frames);
    /// Whether the transport is somewhere else than the last block left it.
    bool HasJumped(const DTransportNode& transport) const;
    /// Goes by the transport alone again.
    void Forget() { mNextTick.reset(); }

private:
    std::optional<int64_t> mNextTick;
};

} // namespace marrowfen
