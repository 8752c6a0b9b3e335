#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"
#include "support/foundation/AllocationCounter.h"
#include "support/foundation/WaitUntil.h"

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

TEST_F(AudioThreadRulesTest, ASteadyBlockThatFindsTheTreeLockHeldElsewhereSaysSo)
{
    // Free, the lock is simply taken; in the turn outside the steady block, waiting is allowed.
    for (bool steady : {true, false}) {
        std::optional<DSteadyBlock> block;
        if (steady)
            block.emplace();
        const DScopedLock free(TreeLock());
    }
    EXPECT_EQ(Reported(Breach::TreeLockWait), 0);

    std::atomic<bool> held = false;
    std::thread holder([&] {
        const DScopedLock lock(TreeLock());
        held = true;
        // Without the check, the steady block below simply waits until this gives up.
        (void)WaitUntil([] { return Reported(Breach::TreeLockWait) > 0; });
    });
    const ScopeGuard join([&] { holder.join(); });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    const DSteadyBlock steady;
    const DScopedLock waited(TreeLock());
    EXPECT_EQ(Reported(Breach::TreeLockWait), 1);
}

} // namespace
} // namespace marrowfen::test
