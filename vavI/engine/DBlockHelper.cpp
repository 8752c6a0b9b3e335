/*
 * Splits a block's bays between the dealing thread and one helper that sleeps on a semaphore. The
 * dealer fills the batch's fields, publishes them with one atomic word, wakes the helper, and then
 * claims bays in the same loop as it does. A counter of finished bays tells the dealer when it may
 * return, and so when the fields may be written again.
 */
#include "engine/DBlockHelper.h"

#include "engine/DBay.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>
#include <optional>
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace marrowfen {

namespace {

// The next index takes the low 8 bits, the count the 8 above, and the generation the rest:
// generation 3, count 5 and next 2 pack to 0x30502. The next index stops at the count, so adding 1
// never carries into it.
constexpr unsigned kIndexBits = 8;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
static_assert(DBlockHelper::kMostBays <= kIndexMask);

constexpr uint64_t Pack(uint64_t generation, uint64_t count, uint64_t next)
{
    return generation << 2 * kIndexBits | count << kIndexBits | next;
}
constexpr uint64_t GenerationOf(uint64_t batch) { return batch >> 2 * kIndexBits; }
constexpr uint64_t CountOf(uint64_t batch) { return batch >> kIndexBits & kIndexMask; }
constexpr uint64_t NextOf(uint64_t batch) { return batch & kIndexMask; }

} // namespace

// The thread is the last member declared, so all that Serve() reads is initialised before it
// starts.
DBlockHelper::DBlockHelper() : mThread([this] { Serve(); })
{
    pthread_setname_np(mThread.native_handle(), "block helper");
}

DBlockHelper::~DBlockHelper()
{
    // Set before the wake, or the helper could find it false and sleep again, and the join would
    // never return.
    mStopping = true;
    mWake.release();
    mThread.join();
}

void DBlockHelper::ProcessTrees(DBay* const* bays, uint32_t count)
{
    // A lone bay leaves the flag alone. With more, the exchange lets one batch out at a time, and
    // a nested deal runs its bays here in order.
    if (count == 1 || mDealing.exchange(true)) {
        std::for_each_n(bays, count, [](DBay* bay) { bay->ProcessTree(); });
        return;
    }
    const ScopeGuard dealt([this] { mDealing = false; });
    FollowPriority();
    // The array takes at most kMostBays. Rewriting it is sound because the previous deal returned
    // only after its last claimed bay was counted.
    std::copy_n(bays, count, mBays);
    mDealerState = DAudioThreadState::OfThisThread();
    mError = nullptr;
    mErrorTaken.store(false, std::memory_order_relaxed);
    mDone.store(0, std::memory_order_relaxed);
    const uint64_t generation = GenerationOf(mBatch.load(std::memory_order_relaxed)) + 1;
    // The release publishes the fields written above to whoever claims from this word, so it must
    // come after them.
    mBatch.store(Pack(generation, count, 0), std::memory_order_release);
    mWake.release();
    ProcessClaimed(generation, false);
    // By now every bay is claimed, so this waits only for one that the helper is still processing.
    // The acquire makes its results and mError visible here.
    while (mDone.load(std::memory_order_acquire) < count)
        _mm_pause();
    if (mError)
        std::rethrow_exception(mError);
}

bool DBlockHelper::Claim(uint64_t generation, uint32_t& index)
{
    uint64_t batch = mBatch.load(std::memory_order_acquire);
    while (GenerationOf(batch) == generation && NextOf(batch) < CountOf(batch)) {
        // A failed exchange reloads the word, and the loop checks generation and count afresh.
        // With count 3 and next 2, the winner gets index 2 and leaves next at 3, so later claims
        // return false.
        if (mBatch.compare_exchange_weak(batch, batch + 1, std::memory_order_acq_rel)) {
            index = static_cast<uint32_t>(NextOf(batch));
            return true;
        }
    }
    return false;
}

void DBlockHelper::ProcessClaimed(uint64_t generation, bool onTheHelper)
{
    std::optional<DAudioStandIn> standIn;
    uint32_t index = 0;
    while (Claim(generation, index)) {
        // Read only once a bay of this batch is claimed, since the dealer writes it before each batch.
        if (onTheHelper && !standIn)
            standIn.emplace(mDealerState);
        try {
            mBays[index]->ProcessTree();
        } catch (...) {
            // Only the first exception is kept, so mError has one writer; later ones are dropped.
            if (!mErrorTaken.exchange(true))
                mError = std::current_exception();
        }
        // Counted even after a throw, since the dealer spins until the count is full.
        mDone.fetch_add(1, std::memory_order_release);
    }
}

void DBlockHelper::Serve()
{
    // As the audio thread has them: denormals would slow the filters' tails a hundredfold.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    for (;;) {
        mWake.acquire();
        if (mStopping)
            return;
        // A late wake may find the batch used up or replaced. Claims then fail, and a newer deal
        // has left a wake of its own.
        ProcessClaimed(GenerationOf(mBatch.load(std::memory_order_acquire)), true);
    }
}

// The device makes its own thread, at a priority that only that thread knows; it changes with the device.
void DBlockHelper::FollowPriority()
{
    const pthread_t dealer = pthread_self();
    // The system is asked only when another thread deals than the last time, which spares most
    // blocks the calls.
    if (mFollowing && pthread_equal(dealer, mFollowedDealer))
        return;
    mFollowing = true;
    mFollowedDealer = dealer;
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(dealer, &policy, &parameters) == 0)
        pthread_setschedparam(mThread.native_handle(), policy, &parameters);
}

} // namespace marrowfen
