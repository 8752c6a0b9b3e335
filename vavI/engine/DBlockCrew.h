#pragma once

#include "dsp/TScratch.h"
#include "foundation/AudioThreadRules.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <pthread.h>
#include <thread>
#include <vector>

namespace marrowfen {

class DBay;

/// Helper threads for the subtrees of a block that share nothing. A thread that deals a batch of them takes its own
/// share at once and waits only for those that a helper has begun: a helper that wakes late finds them taken. A bay of
/// a batch may deal a batch of its own, and every thread that waits takes from every batch that is out. A helper
/// stands by the promises of the thread that dealt what it processes.
///
/// Each thread has a seat, and each seat a share of every batch, which it takes from the front. A thread whose share is
/// done takes from the back of the others'. So while all keep up, a bay runs on the same core block after block and
/// finds its state in that core's cache, where one that fell to whichever thread came first found it in another's.
///
/// The crew costs what it saves. A helper that finds nothing to take spins a moment, while a batch is out, and then
/// sleeps until the next deal, one step below the dealer's priority (or at the ordinary one, below the lowest real-time
/// priority) so that it never keeps the dealer off a core. A deal wakes only as many helpers as it has bays to spare. A
/// mix-down has no deadline, and runs its blocks alone: the crew would only cost it more.
class DBlockCrew {
public:
    static constexpr uint32_t kMostBays = 32;

    /// One core in two beside the audio thread's, at most six: the server and the other programs keep the rest.
    static uint32_t HelpersForThisMachine();

    explicit DBlockCrew(uint32_t helpers = HelpersForThisMachine());
    DBlockCrew(const DBlockCrew&) = delete;
    DBlockCrew& operator=(const DBlockCrew&) = delete;
    ~DBlockCrew();

    /// Processes the subtrees of the bays, here and on the helpers, and returns when all are done. What one threw is
    /// thrown here once all are done.
    void ProcessTrees(DBay* const* bays, uint32_t count);

    /// Gives each thread of the crew, and the dealer, scratch for blocks of up to `frames`. While no block runs.
    void SetUpScratch(unsigned frames, float sampleRate);
    /// For the thread that runs the block and deals.
    TDSP::TScratch& DealerScratch() { return mScratch.front(); }

private:
    /// The bays that one thread dealt. Its claim word packs the generation, the count and the number claimed; each bay
    /// keeps the generation in which it was last claimed, so that a claim never takes a bay of a batch that has since
    /// been dealt anew, nor one twice.
    struct alignas(64) Batch {
        bool Claim(uint64_t& generation, uint32_t& index, uint32_t seat, uint32_t seats);
        void Process(uint32_t index);

        DBay* bays[kMostBays] = {};
        DAudioThreadState dealerState;
        std::atomic<uint64_t> claims = 0;
        std::atomic<uint64_t> claimedIn[kMostBays] = {};
        std::atomic<uint32_t> done = 0;
        std::atomic<bool> out = false;
        std::exception_ptr error;
        std::atomic<bool> errorTaken = false;
    };
    static constexpr uint32_t kMostBatches = 8;

    Batch* TakeBatch();
    void Deal(Batch& batch, DBay* const* bays, uint32_t count);
    void ProcessClaims(Batch& batch, uint64_t generation, uint32_t index);
    bool Claim(Batch& batch, uint64_t& generation, uint32_t& index) const;
    void Finish(Batch& batch);
    void Serve();
    bool HelpWithAnyBatch();
    void FollowPriority();

    const uint32_t mSeats; // The helpers' and the dealer's.
    Batch mBatches[kMostBatches];
    std::atomic<uint32_t> mBatchesOut = 0;
    /// Counts the batches dealt, for the helpers to sleep on while none is out.
    std::atomic<uint32_t> mDealt = 0;
    std::atomic<bool> mStopping = false;
    std::atomic<pthread_t> mFollowedDealer{};
    std::vector<TDSP::TScratch> mScratch; // The dealer's, then each helper's.
    std::vector<std::thread> mHelpers;
};

} // namespace marrowfen
