/*
 * Checks a single helper thread that shares a dealt batch of bays with the dealer. The tests run
 * many batches and count what each bay did, compare thread ids to see where nested batches ran,
 * and provoke rule breaches and an error inside a batch. Bays note their thread and count as they
 * begin, and the tests read these once ProcessTrees has ended.
 */
#include "engine/DBay.h"
#include "engine/DBlockHelper.h"
#include "foundation/DException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace marrowfen::test {
namespace {

using Breach = AudioThreadRules::Breach;

class WorkBay : public DBay {
public:
    WorkBay() : DBay("work") {}

    void SetWork(std::function<void()> work) { mWork = std::move(work); }

    // The thread is noted before the atomic count rises, and both before the work, which may
    // throw.
    void Process() override
    {
        mThread = std::this_thread::get_id();
        mBegun.fetch_add(1);
        mWork();
    }

    int Begun() const { return mBegun; }
    std::thread::id Thread() const { return mThread; }

private:
    std::function<void()> mWork = [] {};
    std::atomic<int> mBegun = 0;
    std::thread::id mThread;
};

TEST(BlockHelper, ProcessesEachBayOfEveryBatchOnceWhateverTheHelperTakes)
{
    DBlockHelper helper;
    WorkBay bays[5];
    DBay* dealt[] = {&bays[0], &bays[1], &bays[2], &bays[3], &bays[4]};
    for (int batch = 0; batch < 500; ++batch)
        helper.ProcessTrees(dealt, 2 + batch % 4);
    // Batch sizes run 2, 3, 4, 5 and over again, so bay 4 is dealt in every fourth batch, 125 of
    // 500.
    const int expected[] = {500, 500, 375, 250, 125};
    for (size_t bay = 0; bay < std::size(bays); ++bay)
        EXPECT_EQ(bays[bay].Begun(), expected[bay]) << "bay " << bay;
}

TEST(BlockHelper, ABatchDealtWithinABatchIsProcessedWhereItIsDealt)
{
    DBlockHelper helper;
    WorkBay inner[4], outer[2];
    for (int side = 0; side < 2; ++side)
        outer[side].SetWork([&helper, &inner, side] {
            DBay* own[] = {&inner[2 * side], &inner[2 * side + 1]};
            helper.ProcessTrees(own, 2);
        });
    DBay* dealt[] = {&outer[0], &outer[1]};
    for (int batch = 0; batch < 200; ++batch)
        helper.ProcessTrees(dealt, 2);
    // The outer bays may change threads from batch to batch. Thread ids are overwritten each time,
    // so this compares those of the last of the 200 batches.
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(inner[2 * side].Thread(), outer[side].Thread());
        EXPECT_EQ(inner[2 * side + 1].Thread(), outer[side].Thread());
    }
    for (const WorkBay& bay : inner)
        EXPECT_EQ(bay.Begun(), 200);
}

std::thread::id gDealer;
std::atomic<int> gBreachesOffTheDealer = 0;

void WaitUntilBegun(const WorkBay& bay)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bay.Begun() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

// Whichever bay a thread takes first holds it until the other has begun, so that each thread takes one.
TEST(BlockHelper, TheHelperKeepsTheDealersPromisesAndHandsItsErrorBack)
{
    gDealer = std::this_thread::get_id();
    gBreachesOffTheDealer = 0;
    const AudioThreadRules::Handler outer = AudioThreadRules::SetHandler([](Breach) {
        // Breaches on the dealer's own thread are ignored; the ones that count show that the
        // helper is bound too.
        if (std::this_thread::get_id() != gDealer)
            ++gBreachesOffTheDealer;
    });
    WorkBay failing, holding;
    failing.SetWork([&] {
        AudioThreadRules::Check(Breach::Allocation);
        WaitUntilBegun(holding);
        // Thrown after the other bay has begun, so both counts reach 1 although the batch fails.
        throw DException("the bay failed");
    });
    holding.SetWork([&] {
        AudioThreadRules::Check(Breach::Allocation);
        WaitUntilBegun(failing);
    });
    DBay* dealt[] = {&holding, &failing};
    DBlockHelper helper;
    {
        const DAudioTurn turn;
        const DSteadyBlock steady;
        EXPECT_THROW(helper.ProcessTrees(dealt, 2), DException);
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
