/*
 * Checks the record of callback lengths that one object writes to a file and another reads back.
 * Readers ask for the longest callback after a given count, as far as the ring still holds it. The
 * audio device fills such a file when an environment variable names it.
 */
#include "engine/DCallbackTimes.h"
#include "engine/device/DJuceAudioBay.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace marrowfen::test {
namespace {

TEST(CallbackTimes, AReaderFindsTheLongestCallbackSinceACountAmongTheNewestThatTheRingHolds)
{
    const std::string path = MakeScratchFolder() + "/times";
    DCallbackTimes writer(path, true);
    const DCallbackTimes reader(path, false);

    writer.Add(1000, 900);
    // The count after the first entry, so from here the 900 is left out and 500 is the longest.
    const uint64_t mark = reader.Count();
    writer.Add(2000, 300);
    writer.Add(3000, 500);
    EXPECT_EQ(reader.Count(), 3u);
    EXPECT_EQ(reader.LongestSince(0), 900);
    EXPECT_EQ(reader.LongestSince(mark), 500);
    EXPECT_EQ(reader.LongestSince(reader.Count()), 0);

    // Once the ring has gone round, what it overwrote is gone.
    for (size_t added = 0; added < DCallbackTimes::kCapacity - 1; ++added)
        writer.Add(4000, 100);
    // Two entries more than the ring holds have been added, so 900 and 300 are gone and 500 is the
    // oldest left; the next entry pushes it out.
    EXPECT_EQ(reader.LongestSince(0), 500);
    writer.Add(5000, 100);
    EXPECT_EQ(reader.LongestSince(0), 100);
}

TEST(CallbackTimes, TheDeviceTimesEachCallbackIntoTheFileThatTheEnvironmentNames)
{
    const std::string path = MakeScratchFolder() + "/times";
    // Set just while the device is built, which is when it reads the name.
    setenv(DCallbackTimes::kVariable, path.c_str(), 1);
    DJuceAudioBay device("juceaudiobay");
    unsetenv(DCallbackTimes::kVariable);

    std::vector<float> left(64), right(64);
    float* const outputs[] = {left.data(), right.data()};
    const int64_t before = DCallbackTimes::Now();
    for (int callback = 0; callback < 3; ++callback)
        device.audioDeviceIOCallback(nullptr, 0, outputs, 2, 64);
    const int64_t after = DCallbackTimes::Now();

    const DCallbackTimes reader(path, false);
    EXPECT_EQ(reader.Count(), 3u);
    // Each callback ran between the two clock readings, so none can be longer than that span.
    EXPECT_LE(reader.LongestSince(0), after - before);
}

} // namespace
} // namespace marrowfen::test
