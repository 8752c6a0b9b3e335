/*
 * Keeps three thread-local marks for each thread, which guard objects swap when made and put back
 * when destroyed, while Check measures a breach against the calling thread's promise and calls the
 * one handler that all threads share. Since a guard restores what it found, nested guards must end
 * in reverse order, on the thread that made them.
 */
#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace marrowfen {
namespace {

using Level = DAudioPromise::Level;

thread_local Level tPromise = Level::Nothing;
thread_local bool tOffline = false;
thread_local bool tInTurn = false;
std::atomic<AudioThreadRules::Handler> gHandler = nullptr;

// Relies on the order of the levels: at NoDiskNorWait a disk access and a lock wait are breaches,
// but an allocation is not, as it needs the higher NoDiskNorAllocation.
[[maybe_unused]] bool IsPromised(AudioThreadRules::Breach breach)
{
    switch (breach) {
    case AudioThreadRules::Breach::DiskAccess:
        return tPromise >= Level::NoDisk;
    case AudioThreadRules::Breach::LockWait:
        return tPromise >= Level::NoDiskNorWait;
    case AudioThreadRules::Breach::Allocation:
        return tPromise >= Level::NoDiskNorAllocation;
    }
    return false;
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
    // Drops this thread to Nothing first, so that a handler which allocates or reaches Check again
    // returns above instead of recursing.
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

DAudioTurn::DAudioTurn() : DAudioPromise(Level::NoDisk), mOuter(std::exchange(tInTurn, true)) {}

DAudioTurn::~DAudioTurn()
{
    tInTurn = mOuter;
}

bool DAudioTurn::IsActive()
{
    return tInTurn;
}

// The minimum can only loosen: inside a steady block the level falls to NoDisk, while a thread at
// Nothing stays there.
DAudioChange::DAudioChange() : DAudioPromise(std::min(tPromise, Level::NoDisk)) {}

DAudioAllocation::DAudioAllocation() : DAudioPromise(std::min(tPromise, Level::NoDiskNorWait)) {}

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
    return {tPromise, tOffline, tInTurn};
}

DAudioStandIn::DAudioStandIn(const DAudioThreadState& state) : mOuter(DAudioThreadState::OfThisThread())
{
    tPromise = state.promise;
    tOffline = state.offline;
    tInTurn = state.inTurn;
}

DAudioStandIn::~DAudioStandIn()
{
    tPromise = mOuter.promise;
    tOffline = mOuter.offline;
    tInTurn = mOuter.inTurn;
}

} // namespace marrowfen
