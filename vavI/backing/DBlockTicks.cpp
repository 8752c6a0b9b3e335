#include "backing/DBlockTicks.h"

#include "engine/transport/DTransportNode.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr double kSecondsPerTempoUnit = 60000.0;

} // namespace

DBlockTicks DBlockTicks::Of(const DTransportNode& transport, int frames)
{
    const DPPQConverter clock(transport.GetTempo(), transport.GetSampleRate());
    const double ticksPerSample =
        static_cast<double>(clock.GetTempo()) * kTicksPerQuarterNote / (clock.GetSampleRate() * kSecondsPerTempoUnit);
    const int64_t position = transport.GetTickPosition();
    const auto phaseAt = [&](int64_t sample) {
        return static_cast<double>(sample) * ticksPerSample - static_cast<double>(position);
    };

    // Just after a change of tempo the sample position still counts in the old one. The ticks are what holds.
    int64_t sample = transport.GetSamplePosition();
    if (std::abs(phaseAt(sample)) > 1 + ticksPerSample)
        sample = clock.TicksToSamples(position);

    const int64_t count = std::max<int64_t>(clock.SamplesToTicks(sample + frames) - position, 0);
    return {position, static_cast<uint32_t>(count), phaseAt(sample)};
}

} // namespace marrowfen
