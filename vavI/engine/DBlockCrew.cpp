#include "engine/DBlockCrew.h"

#include "engine/DBay.h"

#include <algorithm>
#include <chrono>
#include <pmmintrin.h>
#include <sched.h>
#include <string>
#include <xmmintrin.h>

namespace marrowfen {

namespace {

constexpr unsigned kIndexBits = 8;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
static_assert(DBlockCrew::kMostBays <= kIndexMask);

constexpr uint64_t Pack(uint64_t generation, uint64_t count, uint64_t claimed)
{
    return generation << 2 * kIndexBits | count << kIndexBits | claimed;
}
constexpr uint64_t GenerationOf(uint64_t claims)
{
    return claims >> 2 * kIndexBits;
}
constexpr uint32_t CountOf(uint64_t claims)
{
    return static_cast<uint32_t>(claims >> kIndexBits & kIndexMask);
}
constexpr uint32_t ClaimedOf(uint64_t claims)
{
    return static_cast<uint32_t>(claims & kIndexMask);
}

thread_local bool tOnTheCrew = false;
/// The dealer of the device's blocks sits in seat 0, each helper in its number.
thread_local uint32_t tSeat = 0;

/// How long a helper that finds nothing to take spins before it sleeps. Within a block, new work comes only when a bay
/// that was just taken deals a batch of its own, which it does within a few microseconds; once every bay is taken,
/// nothing more comes until the next block, and each deal wakes the helpers that it needs. Spinning longer would burn
/// a core for nothing while the others finish their bays.
constexpr std::chrono::microseconds kSpinTime{5};

/// A wait of a few microseconds at most, which now and then lets a thread of the same priority have this core: the
/// one waited for may be queued behind the waiter.
void WaitAMoment(uint32_t& turns)
{
    if (++turns % 64 == 0)
        sched_yield();
    else
        _mm_pause();
}

} // namespace

uint32_t DBlockCrew::HelpersForThisMachine()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return static_cast<uint32_t>(std::clamp(CPU_COUNT(&cores) / 2 - 1, 0, 6));
}

DBlockCrew::DBlockCrew(uint32_t helpers) : mSeats(helpers + 1), mScratch(mSeats)
{
    mHelpers.reserve(helpers);
    for (uint32_t number = 1; number <= helpers; ++number) {
        mHelpers.emplace_back([this, number] {
            const TDSP::TScratch::Use scratch(mScratch[number]);
            tSeat = number;
            Serve();
        });
        pthread_setname_np(mHelpers.back().native_handle(), ("block helper " + std::to_string(number)).c_str());
    }
}

DBlockCrew::~DBlockCrew()
{
    mStopping.store(true, std::memory_order_release);
    mDealt.fetch_add(1, std::memory_order_release);
    mDealt.notify_all();
    for (std::thread& helper : mHelpers)
        helper.join();
}

void DBlockCrew::ProcessTrees(DBay* const* bays, uint32_t count)
{
    // A mix-down has no deadline, and the crew would only cost it more.
    Batch* batch = count > 1 && !DOfflineRender::IsActive() ? TakeBatch() : nullptr;
    if (!batch) {
        std::for_each_n(bays, count, [](DBay* bay) { bay->ProcessTree(); });
        return;
    }
    Deal(*batch, bays, count);
    uint64_t generation = 0;
    uint32_t index = 0;
    if (Claim(*batch, generation, index))
        ProcessClaims(*batch, generation, index);
    Finish(*batch);
}

void DBlockCrew::SetUpScratch(unsigned frames, float sampleRate)
{
    for (TDSP::TScratch& scratch : mScratch)
        scratch.SetUp(frames, sampleRate);
}

DBlockCrew::Batch* DBlockCrew::TakeBatch()
{
    if (mHelpers.empty())
        return nullptr;
    for (Batch& batch : mBatches) {
        bool out = false;
        if (!batch.out.load(std::memory_order_relaxed) &&
            batch.out.compare_exchange_strong(out, true, std::memory_order_acquire)) {
            mBatchesOut.fetch_add(1, std::memory_order_relaxed);
            return &batch;
        }
    }
    return nullptr;
}

void DBlockCrew::Deal(Batch& batch, DBay* const* bays, uint32_t count)
{
    FollowPriority();
    std::copy_n(bays, count, batch.bays);
    batch.dealerState = DAudioThreadState::OfThisThread();
    batch.error = nullptr;
    batch.errorTaken.store(false, std::memory_order_relaxed);
    batch.done.store(0, std::memory_order_relaxed);
    const uint64_t generation = GenerationOf(batch.claims.load(std::memory_order_relaxed)) + 1;
    batch.claims.store(Pack(generation, count, 0), std::memory_order_release);
    mDealt.fetch_add(1, std::memory_order_release);
    // The dealer takes a bay itself, and a helper woken for none would only spin and sleep again.
    for (uint32_t woken = 1; woken < std::min(count, mSeats); ++woken)
        mDealt.notify_one();
}

void DBlockCrew::ProcessClaims(Batch& batch, uint64_t generation, uint32_t index)
{
    do
        batch.Process(index);
    while (Claim(batch, generation, index));
}

bool DBlockCrew::Claim(Batch& batch, uint64_t& generation, uint32_t& index) const
{
    return batch.Claim(generation, index, tSeat, mSeats);
}

void DBlockCrew::Finish(Batch& batch)
{
    const uint32_t count = CountOf(batch.claims.load(std::memory_order_relaxed));
    uint32_t turns = 0;
    // What a helper has begun may deal batches of its own.
    while (batch.done.load(std::memory_order_acquire) < count)
        if (!HelpWithAnyBatch())
            WaitAMoment(turns);
    const std::exception_ptr error = std::exchange(batch.error, nullptr);
    batch.out.store(false, std::memory_order_release);
    mBatchesOut.fetch_sub(1, std::memory_order_release);
    if (error)
        std::rethrow_exception(error);
}

/// Takes a bay of the batch, of the generation given, or of any when that is 0: the first free one of the seat's share,
/// or else the last free one before it.
bool DBlockCrew::Batch::Claim(uint64_t& generation, uint32_t& index, uint32_t seat, uint32_t seats)
{
    const uint64_t word = claims.load(std::memory_order_acquire);
    const uint64_t dealt = GenerationOf(word);
    const uint32_t count = CountOf(word);
    if (generation != 0 && dealt != generation)
        return false;
    const uint32_t shareStart = seat % seats * count / seats;
    const uint32_t shareSize = (seat % seats + 1) * count / seats - shareStart;
    for (uint32_t step = 0; step < count && ClaimedOf(word) < count; ++step) {
        const uint32_t candidate =
            step < shareSize ? shareStart + step : (shareStart + count - 1 - (step - shareSize)) % count;
        // Every bay of an earlier generation was claimed in it, so a claim read before a new deal takes nothing.
        uint64_t claimed = claimedIn[candidate].load(std::memory_order_relaxed);
        if (claimed < dealt &&
            claimedIn[candidate].compare_exchange_strong(claimed, dealt, std::memory_order_acq_rel)) {
            claims.fetch_add(1, std::memory_order_acq_rel);
            generation = dealt;
            index = candidate;
            return true;
        }
    }
    return false;
}

void DBlockCrew::Batch::Process(uint32_t index)
{
    try {
        bays[index]->ProcessTree();
    } catch (...) {
        if (!errorTaken.exchange(true))
            error = std::current_exception();
    }
    done.fetch_add(1, std::memory_order_release);
}

// While a batch is out, a bay of it may deal another at any moment, so the helpers stay awake until all are in.
void DBlockCrew::Serve()
{
    // As the audio thread has them: denormals would slow the filters' tails a hundredfold.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    tOnTheCrew = true;
    uint32_t turns = 0;
    auto spinUntil = std::chrono::steady_clock::time_point::min();
    for (;;) {
        const uint32_t dealt = mDealt.load(std::memory_order_acquire);
        if (mStopping.load(std::memory_order_acquire))
            return;
        if (HelpWithAnyBatch()) {
            spinUntil = std::chrono::steady_clock::time_point::min();
            continue;
        }
        if (mBatchesOut.load(std::memory_order_acquire) > 0) {
            // The clock is read once a spin, and then only now and then.
            if (spinUntil == std::chrono::steady_clock::time_point::min())
                spinUntil = std::chrono::steady_clock::now() + kSpinTime;
            if (turns % 16 != 0 || std::chrono::steady_clock::now() < spinUntil) {
                WaitAMoment(turns);
                continue;
            }
        }
        spinUntil = std::chrono::steady_clock::time_point::min();
        mDealt.wait(dealt, std::memory_order_acquire);
    }
}

bool DBlockCrew::HelpWithAnyBatch()
{
    bool helped = false;
    for (Batch& batch : mBatches) {
        uint64_t generation = 0;
        uint32_t index = 0;
        if (!Claim(batch, generation, index))
            continue;
        // Read only once a bay is claimed, since the dealer writes it before each batch.
        const DAudioStandIn standIn(batch.dealerState);
        ProcessClaims(batch, generation, index);
        helped = true;
    }
    return helped;
}

// The device makes its own thread, at a priority that only that thread knows; it changes with the device. A helper
// that deals a batch has that priority already. One step below it, a helper never keeps the dealer off a core.
void DBlockCrew::FollowPriority()
{
    const pthread_t dealer = pthread_self();
    if (tOnTheCrew || pthread_equal(dealer, mFollowedDealer.load(std::memory_order_relaxed)))
        return;
    mFollowedDealer.store(dealer, std::memory_order_relaxed);
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(dealer, &policy, &parameters) != 0)
        return;
    // Below the lowest real-time priority there is only the ordinary one.
    if ((policy == SCHED_FIFO || policy == SCHED_RR) && parameters.sched_priority <= sched_get_priority_min(policy)) {
        policy = SCHED_OTHER;
        parameters.sched_priority = 0;
    } else if (policy == SCHED_FIFO || policy == SCHED_RR) {
        --parameters.sched_priority;
    }
    for (std::thread& helper : mHelpers)
        pthread_setschedparam(helper.native_handle(), policy, &parameters);
}

} // namespace marrowfen
