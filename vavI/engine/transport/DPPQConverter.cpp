#include "engine/transport/DPPQConverter.h"

#include "foundation/parameters/ParameterScale.h"

namespace marrowfen {

namespace {

// A tempo counts thousandths of a beat per minute, so it is also the beats in this many seconds.
constexpr double kSecondsPerTempoUnit = 60000.0;

} // namespace

int64_t DPPQConverter::SamplesToTicks(int64_t samples) const
{
    const double tempo = static_cast<double>(GetTempo());
    return TruncateToInt64(static_cast<double>(samples) * tempo * kTicksPerQuarterNote /
                           (GetSampleRate() * kSecondsPerTempoUnit));
}

int64_t DPPQConverter::TicksToSamples(int64_t ticks) const
{
    const double tempo = static_cast<double>(GetTempo());
    return TruncateToInt64(GetSampleRate() * static_cast<double>(ticks) * kSecondsPerTempoUnit /
                           (tempo * kTicksPerQuarterNote));
}

} // namespace marrowfen
