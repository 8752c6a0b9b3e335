/*
 * Checks which breaches are reported on a thread for each scope that it is in: allocating,
 * touching the disk, and taking the tree lock where that could mean a wait. The fixture puts a
 * counting handler in place and gives the former one back. The test commits the same three
 * breaches inside most of the scopes and compares how far each counter moved, which shows the
 * scopes that set a rule and those that lift it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "foundation/AudioThreadRules.h"
#include "foundation/TreeLock.h"
#include "support/foundation/AllocationCounter.h"

namespace marrowfen::test {
namespace {

using Breach = AudioThreadRules::Breach;

// Global because the handler captures nothing, and atomic so that reports from several threads
// would add up.
std::atomic<int> gReported[AudioThreadRules::kBreachKinds];

class AudioThreadRulesTest : public testing::Test {
protected:
    AudioThreadRulesTest()
    {
        for (auto& count : gReported)
            count = 0;
        mOuter = AudioThreadRules::SetHandler([](Breach breach) { ++gReported[static_cast<size_t>(breach)]; });
    }
    ~AudioThreadRulesTest() override { AudioThreadRules::SetHandler(mOuter); }

    static int Reported(Breach breach) { return gReported[static_cast<size_t>(breach)]; }

private:
    AudioThreadRules::Handler mOuter;
};

void TakeTheTreeLock()
{
    const DScopedLock hold(TreeLock());
}

TEST_F(AudioThreadRulesTest, EachScopeHoldsTheAudioThreadToItsOwnPromise)
{
    [[maybe_unused]] const AllocationCounter linkTheCounter;
    TreeLock(); // Made here, since making it allocates.
    // Called by name, operator new cannot be left out by the compiler as a new expression can. Whether another thread
    // holds the tree lock does not matter: a steady block that could wait for it is told every time.
    const auto breakEveryPromise = [] {
        operator delete(operator new(sizeof(int)));
        AudioThreadRules::Check(Breach::DiskAccess);
        TakeTheTreeLock();
    };
    // The numbers are how far each counter must move. A turn forbids the disk alone, a steady
    // block all three. Inside the block a change lifts the rules on allocating and waiting, an
    // allocation only the first of these, and a transition all three until its own scope ends. An
    // offline render that is there before the block begins lifts them too.
    struct Case {
        const char* scope;
        std::function<void()> work;
        int allocations, diskAccesses, waits;
    } cases[] = {
        {"none", breakEveryPromise, 0, 0, 0},
        {"turn",
         [&] {
             const DAudioTurn turn;
             breakEveryPromise();
         },
         0, 1, 0},
        {"steady",
         [&] {
             const DSteadyBlock steady;
             breakEveryPromise();
         },
         1, 1, 1},
        {"change in a steady block",
         [&] {
             const DSteadyBlock steady;
             const DAudioChange change;
             breakEveryPromise();
         },
         0, 1, 0},
        {"allocation in a steady block",
         [&] {
             const DSteadyBlock steady;
             const DAudioAllocation allocation;
             breakEveryPromise();
         },
         0, 1, 1},
        {"change on another thread",
         [&] {
             // A change only lifts rules, so where no turn or block is under way it forbids
             // nothing.
             const DAudioChange change;
             breakEveryPromise();
         },
         0, 0, 0},
        {"transition",
         [&] {
             const DSteadyBlock steady;
             const DAudioTransition transition;
             breakEveryPromise();
         },
         0, 0, 0},
        {"steady again after a transition",
         [&] {
             const DSteadyBlock steady;
             {
                 const DAudioTransition transition;
             }
             breakEveryPromise();
         },
         1, 1, 1},
        {"offline",
         [&] {
             const DOfflineRender offline;
             const DSteadyBlock steady;
             breakEveryPromise();
         },
         0, 0, 0},
        {"steady, the tree lock tried and then taken again",
         [] {
             const DSteadyBlock steady;
             // On failure ASSERT_TRUE returns from this lambda alone, so Unlock is not reached
             // without the lock.
             ASSERT_TRUE(TreeLock().TryLock());
             TakeTheTreeLock(); // Held already, so there is nothing to wait for.
             TreeLock().Unlock();
         },
         0, 0, 0},
        {"steady, another lock",
         [] {
             const DSteadyBlock steady;
             DLock other("other");
             const DScopedLock hold(other);
         },
         0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scope);
        // The counters run on through all the cases, so each case is judged by the difference.
        const int allocations = Reported(Breach::Allocation), diskAccesses = Reported(Breach::DiskAccess),
                  waits = Reported(Breach::LockWait);
        test.work();
        EXPECT_EQ(Reported(Breach::Allocation) - allocations, test.allocations);
        EXPECT_EQ(Reported(Breach::DiskAccess) - diskAccesses, test.diskAccesses);
        EXPECT_EQ(Reported(Breach::LockWait) - waits, test.waits);
    }
}

} // namespace
} // namespace marrowfen::test
