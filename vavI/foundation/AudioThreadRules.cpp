#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace marrowfen {
namespace {

using Level = DAudioPromise::Level;

thread_local Level tPromise = Level::Nothing;
thread_local bool tOffline = false;
std::atomic<AudioThreadRules::Handler> gHandler = nullptr;

[[maybe_unused]] bool IsPromised(AudioThreadRules::Breach breach)
{
    return tPromise >= (breach == AudioThreadRules::Breach::DiskAccess ? Level::NoDisk : Level::NoDiskNorAllocation);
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
    switch (breach) {
    case Breach::Allocation:
        return "an allocation in a steady block";
    case Breach::DiskAccess:
        return "a disk access";
    case Breach::LockWait:
        return "a wait for the tree lock in a steady block";
    }
    return "a breach";
}

} // namespace AudioThreadRules

DAudioPromise::DAudioPromise(Level level) : mOuter(std::exchange(tPromise, level)) {}

DAudioPromise::~DAudioPromise()
{
    tPromise = mOuter;
}

DAudioChange::DAudioChange() : DAudioPromise(std::min(tPromise, Level::NoDisk)) {}

DOfflineRender::DOfflineRender() : mOuter(std::exchange(tOffline, true)) {}

DOfflineRender::~DOfflineRender()
{
    tOffline = mOuter;
}

bool DOfflineRender::IsActive()
{
    return tOffline;
}

DAudioThreadState DAudioThreadState::OfThisThread()
{
    return {tPromise, tOffline};
}

DAudioStandIn::DAudioStandIn(const DAudioThreadState& state) : mOuter(DAudioThreadState::OfThisThread())
{
    tPromise = state.promise;
    tOffline = state.offline;
}

DAudioStandIn::~DAudioStandIn()
{
    tPromise = mOuter.promise;
    tOffline = mOuter.offline;
}

} // namespace marrowfen
