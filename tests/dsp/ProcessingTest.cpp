/*
 * Puts each processor from a common list through the same demands: output that does not depend on
 * block size, a complete reset, no allocation while running, and no underflow in a decaying tail.
 * It also checks the allocation counter on which the third of these relies.
 */
#include "dsp/TScratch.h"
#include "support/dsp/Processors.h"
#include "support/dsp/Signals.h"
#include "support/foundation/AllocationCounter.h"

#include <cfenv>
#include <gtest/gtest.h>
#include <thread>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

TEST(Processing, DoesNotDependOnHowTheSignalIsCut)
{
    const Signal noise = Noise(9000, 0.5f);
    std::vector<Signal> expected;
    // Blocks of 64 give the reference. Results are matched by index, so the list must come in the
    // same order every time.
    for (const Processor& processor : MakeProcessors(64))
        expected.push_back(ProcessInBlocks(noise, 64, processor.process));

    // Blocks shorter than announced are what a device gives that changes its buffer size.
    for (auto [announced, actual] : {std::pair(2048u, 2048u), {509u, 509u}, {1024u, 100u}, {128u, 37u}}) {
        const auto processors = MakeProcessors(announced);
        for (size_t i = 0; i < processors.size(); ++i) {
            const Signal output = ProcessInBlocks(noise, actual, processors[i].process);
            // Without this, a processor that fell silent at every block size would pass.
            EXPECT_GT(Rms(output), 0.001f) << processors[i].name;
            EXPECT_LT(LargestDifference(output, expected[i]), 2e-6f) << processors[i].name << " in " << actual;
        }
    }
}

TEST(Processing, StartsAfreshAfterReset)
{
    const Signal noise = Noise(5000, 0.5f);
    for (const Processor& processor : MakeProcessors(128)) {
        const Signal first = ProcessInBlocks(noise, 128, processor.process);
        processor.object->Reset();
        // The comparison is exact, so no trace of the first run may be left.
        EXPECT_EQ(LargestDifference(ProcessInBlocks(noise, 128, processor.process), first), 0) << processor.name;
    }
}

TEST(Processing, AllocatesNothing)
{
    // The audio thread and its crew each install scratch made for their longest block before they run one.
    TScratch scratch;
    scratch.SetUp(2048, kNominalSampleRate);
    const TScratch::Use use(scratch);
    const auto block = ToBuffer(Noise(2048));
    for (const Processor& processor : MakeProcessors(2048)) {
        // Counting starts once the processor and the block exist, so it covers just the
        // processing, the changes of length and the reset.
        const AllocationCounter allocations;
        for (unsigned frames : {2048, 100, 2048}) {
            block->SetLength(frames);
            processor.process(*block);
        }
        processor.object->Reset();
        EXPECT_EQ(allocations.GetCount(), 0u) << processor.name;
    }
}

TEST(Processing, KeepsADecayingTailOutOfTheDenormalNumbers)
{
    Signal burst = Noise(1000);
    // Pads the burst with 299,000 zeros, almost seven seconds in which feedback can decay.
    burst.resize(300'000);
    for (const Processor& processor : MakeProcessors(128)) {
        // The flag stays set once raised, so it is cleared for each processor.
        std::feclearexcept(FE_UNDERFLOW);
        ProcessInBlocks(burst, 128, processor.process);
        EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW)) << processor.name;
    }
}

TEST(AllocationCounter, CountsItsOwnThreadOnly)
{
    const auto allocateOften = [] {
        for (int i = 0; i < 100; ++i)
            TBuffer(4, 0).Clear();
    };
    const AllocationCounter allocations;
    std::thread(allocateOften).join();
    // Starting a thread may itself allocate here, so this count is a baseline and need not be 0.
    const size_t forTheThread = allocations.GetCount();
    allocateOften();
    EXPECT_EQ(allocations.GetCount(), forTheThread + 100);
    EXPECT_LT(forTheThread, 100u);
}

} // namespace
