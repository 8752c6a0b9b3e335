#pragma once

#include "foundation/AudioThreadRules.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <pthread.h>
#include <semaphore>
#include <thread>

namespace marrowfen {

class DBay;

/// A second thread for the subtrees of a block that share nothing. The thread that processes the block deals them
/// out, takes its own share, and waits only for those that the helper has begun: a helper that wakes late finds them
/// taken. The helper stands by the dealer's promises, and runs at its priority.
class DBlockHelper {
public:
    static constexpr uint32_t kMostBays = 32;

    DBlockHelper();
    DBlockHelper(const DBlockHelper&) = delete;
    DBlockHelper& operator=(const DBlockHelper&) = delete;
    ~DBlockHelper();

    /// Processes the subtrees of the bays, here and on the helper, and returns when all are done. What one threw is
    /// thrown here once all are done. A batch within a batch is processed where it is dealt.
    void ProcessTrees(DBay* const* bays, uint32_t count);

private:
    void Serve();
    /// Takes the next bay of the batch of that generation; false when it has none left.
    bool Claim(uint64_t generation, uint32_t& index);
    void ProcessClaimed(uint64_t generation, bool onTheHelper);
    void FollowPriority();

    DBay* mBays[kMostBays] = {};
    DAudioThreadState mDealerState;
    /// The generation, the batch's count and the next index, in one word, so that a claim never takes a stale batch.
    std::atomic<uint64_t> mBatch = 0;
    std::atomic<uint32_t> mDone = 0;
    std::atomic<bool> mDealing = false;
    std::exception_ptr mError;
    std::atomic<bool> mErrorTaken = false;
    std::atomic<bool> mStopping = false;
    std::counting_semaphore<> mWake{0};
    pthread_t mFollowedDealer{};
    bool mFollowing = false;
    std::thread mThread;
};

} // namespace marrowfen
