// Where a take lands and what the musician hears of their own playing, measured on the real program through a JACK
// loopback that stands in for a sound card with a cable from its outputs to its inputs.

#include "Bench.h"

#include "e2e/fixture/Loopback.h"
#include "support/PrivateHome.h"

#include <cstdlib>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

constexpr int kConverterFrames = 97;
constexpr int kMonitoredPeriod = 128;
constexpr size_t kBar = 88'200;

} // namespace

int main()
{
    const PrivateHome home;
    Studio studio(Studio::Loopback{.period = kMonitoredPeriod, .converterFrames = kConverterFrames});
    JackProbe& loopback = studio.Interface();

    int largestOffset = 0;
    for (const int period : {64, 128, 256, 1024}) {
        loopback.SetServerBufferSize(period);
        largestOffset = std::max(largestOffset, std::abs(OffsetOf(RecordTheDrummer(studio, 1), 0, kBar)));
    }
    bench::Report("take_offset_samples", largestOffset);

    loopback.SetServerBufferSize(kMonitoredPeriod);
    bench::Report("monitor_extra_frames", MonitorExtraFrames(studio, kMonitoredPeriod + kConverterFrames));
}
