// Runs the fuzz targets without a fuzzer: on their seeds, and on every input in cases/<target>/ that once broke them.

#include "fuzz/targets/FuzzTarget.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace marrowfen::fuzz {
namespace {

using Replay = testing::TestWithParam<const FuzzTarget*>;

// A seed that is turned away at the door would leave the fuzzer with nothing to explore.
TEST_P(Replay, SeedsAreAcceptedAndTheirHalvesDoNoHarm)
{
    int index = 0;
    for (const std::string& seed : GetParam()->seeds()) {
        EXPECT_TRUE(GetParam()->run(seed)) << "seed " << index;
        GetParam()->run(seed.substr(0, seed.size() / 2));
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(kTargets),
                         [](const auto& test) { return std::string(test.param->name); });

struct Finding {
    const FuzzTarget* target;
    std::filesystem::path file;
};

std::vector<Finding> KeptFindings()
{
    std::vector<Finding> findings;
    for (const FuzzTarget* target : kTargets) {
        std::error_code hasNone;
        const auto folder = std::filesystem::path(FUZZ_CASES_FOLDER) / target->name;
        for (const auto& entry : std::filesystem::directory_iterator(folder, hasNone))
            findings.push_back({target, entry.path()});
    }
    return findings;
}

using Findings = testing::TestWithParam<Finding>;

// A finding that comes back ends the process: by a broken promise, a crash or a sanitizer's report.
TEST_P(Findings, StayMended)
{
    GetParam().target->run(test::ReadFile(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Kept, Findings, testing::ValuesIn(KeptFindings()), [](const auto& test) {
    return test.param.target->name + ('_' + test.param.file.stem().string());
});

} // namespace
} // namespace marrowfen::fuzz
