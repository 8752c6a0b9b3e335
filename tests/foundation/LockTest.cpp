#include "foundation/DLock.h"
#include "support/foundation/WaitUntil.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace marrowfen::test {
namespace {

/// The priority that the kernel runs this thread at now, a boost included: 0 to 39 for an ordinary thread, -1 less its
/// level for a real-time one.
int EffectivePriority()
{
    std::ifstream file("/proc/thread-self/stat");
    std::string stat;
    std::getline(file, stat);
    // The fields after the name, which may hold spaces, begin with the state; the priority is the sixteenth.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 0; index < 16; ++index)
        fields >> field;
    return std::stoi(field);
}

struct Lockable {
    const char* name;
    std::function<void()> lock;
    std::function<void()> unlock;
};

// The audio thread shares these with threads of ordinary priority, such as the disk loop. A holder that the rest of the
// machine preempts would otherwise keep the audio thread waiting for as long as it is not run.
TEST(Locks, TheirHolderRunsAtThePriorityOfARealTimeThreadThatWaitsForIt)
{
    constexpr int kWaiterLevel = 10;
    DLock treeStyle("test");
    DPriorityMutex ringStyle;
    const Lockable cases[] = {
        {"DLock", [&] { treeStyle.Lock(); }, [&] { treeStyle.Unlock(); }},
        {"DPriorityMutex", [&] { ringStyle.lock(); }, [&] { ringStyle.unlock(); }},
    };
    for (const Lockable& each : cases) {
        SCOPED_TRACE(each.name);
        std::atomic<bool> held = false;
        std::atomic<bool> waiterStarted = false;
        std::atomic<bool> realTime = false;
        int holderPriority = 0;
        int boostedPriority = 0;
        std::thread holder([&] {
            each.lock();
            holderPriority = EffectivePriority();
            held = true;
            (void)WaitUntil([&] { return waiterStarted.load(); });
            (void)WaitUntil([&] { return !realTime || EffectivePriority() < 0; });
            boostedPriority = EffectivePriority();
            each.unlock();
        });
        std::thread waiter([&] {
            (void)WaitUntil([&] { return held.load(); });
            const sched_param parameters{.sched_priority = kWaiterLevel};
            realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
            waiterStarted = true;
            if (!realTime)
                return;
            each.lock();
            each.unlock();
        });
        waiter.join();
        holder.join();
        if (!realTime)
            GTEST_SKIP() << "This machine gives no real-time priority.";
        EXPECT_GE(holderPriority, 0);
        EXPECT_EQ(boostedPriority, -1 - kWaiterLevel);
    }
}

} // namespace
} // namespace marrowfen::test
