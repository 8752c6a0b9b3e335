#include "foundation/AudioThreadRules.h"
#include "foundation/TreeLock.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

namespace marrowfen {
namespace {

using Breach = AudioThreadRules::Breach;

std::vector<Breach> gBreaches;

/// The breaches that the step makes on this thread, held to the promise of the scope that `Promise` makes.
template <class Promise>
std::vector<Breach> BreachesOf(const std::function<void()>& step)
{
    gBreaches.clear();
    const AudioThreadRules::Handler outer =
        AudioThreadRules::SetHandler([](Breach breach) { gBreaches.push_back(breach); });
    {
        const Promise promise;
        step();
    }
    AudioThreadRules::SetHandler(outer);
    return gBreaches;
}

void TakeTheTreeLock()
{
    const DScopedLock hold(TreeLock());
}

TEST(AudioThreadRules, ASteadyBlockMayTryTheTreeLockButNeverWaitForIt)
{
    using testing::ElementsAre;
    using testing::IsEmpty;

    TreeLock(); // Made here, since making it allocates.
    // Whether another thread held it at that moment does not matter: a block that could wait is reported every time.
    EXPECT_THAT(BreachesOf<DSteadyBlock>(TakeTheTreeLock), ElementsAre(Breach::LockWait));
    EXPECT_THAT(BreachesOf<DSteadyBlock>([] {
                    ASSERT_TRUE(TreeLock().TryLock());
                    TakeTheTreeLock(); // Held already, so there is nothing to wait for.
                    TreeLock().Unlock();
                }),
                IsEmpty());
    EXPECT_THAT(BreachesOf<DAudioTurn>(TakeTheTreeLock), IsEmpty());
    EXPECT_THAT(BreachesOf<DSteadyBlock>([] {
                    DLock other("other");
                    const DScopedLock hold(other);
                }),
                IsEmpty());
}

} // namespace
} // namespace marrowfen
