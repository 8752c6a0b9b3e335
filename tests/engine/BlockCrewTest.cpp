/*
 * Checks that a crew of helper threads and the thread that deals a batch share its bays correctly.
 * Each test gives its bays a function, deals them to the crew and then compares how often each bay
 * began and on which thread. Where threads must overlap, a bay holds its thread until others have
 * begun, which forces a known spread of bays over threads. The noted thread is a plain field, so
 * it is read after ProcessTrees has returned or thrown.
 */
#include "engine/DBay.h"
#include "engine/DBlockCrew.h"
#include "foundation/DException.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace marrowfen::test {
namespace {

using Breach = AudioThreadRules::Breach;

class WorkBay : public DBay {
public:
    WorkBay() : DBay("work") {}

    void SetWork(std::function<void()> work) { mWork = std::move(work); }

    void Process() override
    {
        // Thread and count are noted before the work runs, so they stand even when the work
        // throws.
        mThread = std::this_thread::get_id();
        mBegun.fetch_add(1);
        mWork();
    }

    int Begun() const { return mBegun; }
    void Restart() { mBegun = 0; }
    std::thread::id Thread() const { return mThread; }

private:
    std::function<void()> mWork = [] {};
    std::atomic<int> mBegun = 0;
    std::thread::id mThread;
};

// Gives up quietly after 30 seconds, so a missing thread shows up in the caller's checks instead
// of hanging the run.
void WaitUntilBegun(const WorkBay& bay)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bay.Begun() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

TEST(BlockCrew, ProcessesEachBayOfEveryBatchOnceWhateverTheHelpersTake)
{
    for (const uint32_t helpers : {0u, 1u, 3u}) {
        DBlockCrew crew(helpers);
        WorkBay bays[5];
        DBay* dealt[] = {&bays[0], &bays[1], &bays[2], &bays[3], &bays[4]};
        // The batches cycle through 2, 3, 4 and 5 bays, 125 times each. Bays 0 and 1 are in all
        // 500, bay 2 in the 375 with at least three, bay 3 in 250 and bay 4 in 125.
        for (int batch = 0; batch < 500; ++batch)
            crew.ProcessTrees(dealt, 2 + batch % 4);
        const int expected[] = {500, 500, 375, 250, 125};
        for (size_t bay = 0; bay < std::size(bays); ++bay)
            EXPECT_EQ(bays[bay].Begun(), expected[bay]) << helpers << " helpers, bay " << bay;
    }
}

// Each inner bay holds its thread until all four have begun, which only four threads at once can do.
TEST(BlockCrew, TheHelpersShareTheBatchesThatBaysOfABatchDeal)
{
    DBlockCrew crew(3);
    WorkBay inner[4], outer[2];
    for (WorkBay& bay : inner)
        bay.SetWork([&inner] { std::for_each(std::begin(inner), std::end(inner), WaitUntilBegun); });
    // Each outer bay deals its own pair from whichever thread runs it: side 0 takes inner bays 0
    // and 1, side 1 takes 2 and 3.
    for (int side = 0; side < 2; ++side)
        outer[side].SetWork([&crew, &inner, side] {
            DBay* own[] = {&inner[2 * side], &inner[2 * side + 1]};
            crew.ProcessTrees(own, 2);
        });
    DBay* dealt[] = {&outer[0], &outer[1]};
    crew.ProcessTrees(dealt, 2);

    std::set<std::thread::id> threads;
    for (const WorkBay& bay : inner) {
        EXPECT_EQ(bay.Begun(), 1);
        threads.insert(bay.Thread());
    }
    EXPECT_EQ(threads.size(), 4u);
    EXPECT_NE(outer[0].Thread(), outer[1].Thread());
}

// Each bay holds its thread until all four have begun, so that every thread is there for each batch; then each takes
// its own share, and a bay's state stays in one core's cache.
TEST(BlockCrew, EachThreadTakesTheSameBaysBatchAfterBatchWhileAllKeepUp)
{
    DBlockCrew crew(3);
    WorkBay bays[4];
    for (WorkBay& bay : bays)
        bay.SetWork([&bays] { std::for_each(std::begin(bays), std::end(bays), WaitUntilBegun); });
    DBay* dealt[] = {&bays[0], &bays[1], &bays[2], &bays[3]};
    std::set<std::thread::id> threadsOf[4];
    for (int batch = 0; batch < 50; ++batch) {
        // Without this the counts left by the batch before would satisfy every wait at once, and a
        // quick thread could take two bays.
        for (WorkBay& bay : bays)
            bay.Restart();
        crew.ProcessTrees(dealt, 4);
        for (size_t bay = 0; bay < std::size(bays); ++bay)
            threadsOf[bay].insert(bays[bay].Thread());
    }
    for (size_t bay = 0; bay < std::size(bays); ++bay)
        EXPECT_EQ(threadsOf[bay].size(), 1u) << "bay " << bay;
    // The dealer itself takes the first bay.
    EXPECT_EQ(threadsOf[0], std::set{std::this_thread::get_id()});
}

struct Priority {
    int policy = 0;
    int level = 0;

    static Priority OfThisThread()
    {
        Priority priority;
        sched_param parameters{};
        pthread_getschedparam(pthread_self(), &priority.policy, &parameters);
        priority.level = parameters.sched_priority;
        return priority;
    }
};

// A helper at the dealer's own real-time priority is not preempted by it, and would keep it off a core while it spins.
TEST(BlockCrew, AHelperRunsBelowTheDealersPriority)
{
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    // The helper runs one level below the dealer: with a lowest level of 1, a dealer at 6 gets a
    // helper at 5. A dealer at 1 leaves no real-time level beneath it, so the helper falls to the
    // ordinary policy.
    const struct {
        int dealer;
        Priority helper;
    } cases[] = {{lowest + 5, {SCHED_FIFO, lowest + 4}}, {lowest, {SCHED_OTHER, 0}}};
    for (const auto& each : cases) {
        const int dealer = each.dealer;
        const Priority& expected = each.helper;
        SCOPED_TRACE(dealer);
        bool realTime = false;
        // Values that no case expects, so a helper that took no bay fails the checks.
        Priority helper{-1, -1};
        std::thread dealing([&] {
            const sched_param parameters{.sched_priority = dealer};
            realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
            if (!realTime)
                return;
            // Each holds its thread until the other has begun, so that the helper takes one.
            const std::thread::id dealerThread = std::this_thread::get_id();
            DBlockCrew crew(1);
            WorkBay bays[2];
            for (int bay = 0; bay < 2; ++bay)
                bays[bay].SetWork([&, other = &bays[1 - bay]] {
                    // The dealer's bay leaves the result alone, so one thread writes it, and the
                    // join below comes before it is read.
                    if (std::this_thread::get_id() != dealerThread)
                        helper = Priority::OfThisThread();
                    WaitUntilBegun(*other);
                });
            DBay* dealt[] = {&bays[0], &bays[1]};
            crew.ProcessTrees(dealt, 2);
        });
        dealing.join();
        if (!realTime)
            GTEST_SKIP() << "This machine gives no real-time priority.";
        EXPECT_EQ(helper.policy, expected.policy);
        EXPECT_EQ(helper.level, expected.level);
    }
}

// Globals, because the handler that uses them captures nothing; the count is atomic since the
// handler may run on the helper.
std::thread::id gDealer;
std::atomic<int> gBreachesOffTheDealer = 0;

// Whichever bay a thread takes first holds it until the other has begun, so that each thread takes one.
TEST(BlockCrew, AHelperKeepsTheDealersPromisesAndHandsItsErrorBack)
{
    gDealer = std::this_thread::get_id();
    gBreachesOffTheDealer = 0;
    const AudioThreadRules::Handler outer = AudioThreadRules::SetHandler([](Breach) {
        if (std::this_thread::get_id() != gDealer)
            ++gBreachesOffTheDealer;
    });
    WorkBay failing, holding;
    failing.SetWork([&] {
        // Reports a breach on purpose: on the helper it is counted if the dealer's promises hold
        // there too.
        AudioThreadRules::Check(Breach::Allocation);
        WaitUntilBegun(holding);
        throw DException("the bay failed");
    });
    holding.SetWork([&] {
        AudioThreadRules::Check(Breach::Allocation);
        WaitUntilBegun(failing);
    });
    DBay* dealt[] = {&holding, &failing};
    DBlockCrew crew(1);
    {
        // Both promises are made on the dealer's thread and end before the former handler is put
        // back.
        const DAudioTurn turn;
        const DSteadyBlock steady;
        EXPECT_THROW(crew.ProcessTrees(dealt, 2), DException);
    }
    AudioThreadRules::SetHandler(outer);

    EXPECT_EQ(failing.Begun(), 1);
    EXPECT_EQ(holding.Begun(), 1);
    EXPECT_NE(failing.Thread(), holding.Thread());
#ifdef FRETGROVE_AUDIO_THREAD_CHECKS
    EXPECT_GT(gBreachesOffTheDealer, 0);
#endif
}

} // namespace
} // namespace marrowfen::test
