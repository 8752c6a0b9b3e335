#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "foundation/AudioThreadRules.h"
#include "foundation/TreeLock.h"
#include "support/foundation/AllocationCounter.h"

namespace marrowfen::test {
namespace {

using Breach = AudioThreadRules::Breach;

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

TEST_F(AudioThreadRulesTest, EachScopeHoldsTheAudioThreadToItsOwnPromise)
{
    [[maybe_unused]] const AllocationCounter linkTheCounter;
    // Called by name, operator new cannot be left out by the compiler as a new expression can.
    const auto allocate = [] { operator delete(operator new(sizeof(int))); };
    struct Case {
        const char* scope;
        std::function<void()> work;
        int allocations, diskAccesses;
    } cases[] = {
        {"none",
         [&] {
             allocate();
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         0, 0},
        {"turn",
         [&] {
             const DAudioTurn turn;
             allocate();
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         0, 1},
        {"steady",
         [&] {
             const DSteadyBlock steady;
             allocate();
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         1, 1},
        {"change in a steady block",
         [&] {
             const DSteadyBlock steady;
             const DAudioChange change;
             allocate();
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         0, 1},
        {"change on another thread",
         [&] {
             const DAudioChange change;
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         0, 0},
        {"transition",
         [&] {
             const DSteadyBlock steady;
             const DAudioTransition transition;
             allocate();
             AudioThreadRules::Check(Breach::DiskAccess);
         },
         0, 0},
        {"steady again after a transition",
         [&] {
             const DSteadyBlock steady;
             {
                 const DAudioTransition transition;
             }
             allocate();
         },
         1, 0},
        {"offline",
         [&] {
             const DOfflineRender offline;
             const DSteadyBlock steady;
             allocate();
         },
         0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scope);
        const int allocations = Reported(Breach::Allocation), diskAccesses = Reported(Breach::DiskAccess);
        test.work();
        EXPECT_EQ(Reported(Breach::Allocation) - allocations, test.allocations);
        EXPECT_EQ(Reported(Breach::DiskAccess) - diskAccesses, test.diskAccesses);
    }
}

void TakeTheTreeLock()
{
    const DScopedLock hold(TreeLock());
}

TEST_F(AudioThreadRulesTest, ASteadyBlockMayTryTheTreeLockButNeverWaitForIt)
{
    TreeLock(); // Made here, since making it allocates.
    struct Case {
        const char* scope;
        std::function<void()> work;
        int waits;
    } cases[] = {
        // Whether another thread held it at that moment does not matter: a block that could wait is told every time.
        {"steady",
         [] {
             const DSteadyBlock steady;
             TakeTheTreeLock();
         },
         1},
        {"steady, tried and then taken again",
         [] {
             const DSteadyBlock steady;
             ASSERT_TRUE(TreeLock().TryLock());
             TakeTheTreeLock(); // Held already, so there is nothing to wait for.
             TreeLock().Unlock();
         },
         0},
        {"turn",
         [] {
             const DAudioTurn turn;
             TakeTheTreeLock();
         },
         0},
        {"steady, another lock",
         [] {
             const DSteadyBlock steady;
             DLock other("other");
             const DScopedLock hold(other);
         },
         0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scope);
        const int waits = Reported(Breach::LockWait);
        test.work();
        EXPECT_EQ(Reported(Breach::LockWait) - waits, test.waits);
    }
}

} // namespace
} // namespace marrowfen::test
