#include "foundation/AudioThreadRules.h"

#include <atomic>
#include <utility>

namespace marrowfen {
namespace {

enum Promise : int { kNothing, kNoDisk, kNoDiskNorAllocation };

thread_local int tPromise = kNothing;
thread_local bool tOffline = false;
std::atomic<AudioThreadRules::Handler> gHandler = nullptr;

[[maybe_unused]] bool IsPromised(AudioThreadRules::Breach breach)
{
    return tPromise >= (breach == AudioThreadRules::Breach::Allocation ? kNoDiskNorAllocation : kNoDisk);
}

} // namespace

namespace AudioThreadRules {

Handler SetHandler(Handler handler)
{
    return gHandler.exchange(handler);
}

void Check([[maybe_unused]] Breach breach)
{
#ifdef FRETGROVE_AUDIO_THREAD_CHECKS
    if (tOffline || !IsPromised(breach))
        return;
    const DAudioTransition reporting;
    if (const Handler handler = gHandler)
        handler(breach);
#endif
}

const char* Describe(Breach breach)
{
    return breach == Breach::Allocation ? "an allocation in a steady block" : "a disk access";
}

} // namespace AudioThreadRules

DAudioTurn::DAudioTurn() : mOuter(std::exchange(tPromise, kNoDisk)) {}

DAudioTurn::~DAudioTurn()
{
    tPromise = mOuter;
}

DSteadyBlock::DSteadyBlock() : mOuter(std::exchange(tPromise, kNoDiskNorAllocation)) {}

DSteadyBlock::~DSteadyBlock()
{
    tPromise = mOuter;
}

DOfflineRender::DOfflineRender() : mOuter(std::exchange(tOffline, true)) {}

DOfflineRender::~DOfflineRender()
{
    tOffline = mOuter;
}

DAudioTransition::DAudioTransition() : mOuter(std::exchange(tPromise, kNothing)) {}

DAudioTransition::~DAudioTransition()
{
    tPromise = mOuter;
}

} // namespace marrowfen
