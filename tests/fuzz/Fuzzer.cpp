// libFuzzer's side of the targets. scripts/fuzz runs it; by hand:
//
//     FUZZ_TARGET=meta_text build-fuzz/bin/fuzzer CORPUS_FOLDER    puts the seeds into the folder, and fuzzes
//     FUZZ_TARGET=meta_text build-fuzz/bin/fuzzer FILE             runs one input
//     build-fuzz/bin/fuzzer                                        lists the targets

#include "fuzz/MetaTextMutator.h"
#include "fuzz/targets/FuzzTarget.h"
#include "support/PrivateHome.h"

#include <cstdio>
#include <optional>

using namespace marrowfen;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

const fuzz::FuzzTarget* chosenTarget = nullptr;
std::optional<fuzz::MetaTextMutator> mutator;

const fuzz::FuzzTarget& ChooseTarget()
{
    const char* name = std::getenv("FUZZ_TARGET");
    for (const fuzz::FuzzTarget* target : fuzz::kTargets)
        if (name && std::string_view(name) == target->name)
            return *target;
    for (const fuzz::FuzzTarget* target : fuzz::kTargets)
        std::puts(target->name);
    std::exit(name ? EXIT_FAILURE : EXIT_SUCCESS);
}

void WriteSeeds(const std::string& folder)
{
    int count = 0;
    for (const std::string& seed : chosenTarget->seeds())
        test::WriteFile(folder + "/seed" + std::to_string(count++), seed);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const test::PrivateHome home;
    chosenTarget = &ChooseTarget();
    if (chosenTarget->vocabulary)
        mutator.emplace(chosenTarget->vocabulary());

    // libFuzzer writes to the first folder, and only reads the others.
    for (const char* argument : std::span(*argv + 1, *argc - 1)) {
        if (std::filesystem::is_directory(argument)) {
            WriteSeeds(argument);
            break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    chosenTarget->run({reinterpret_cast<const char*>(data), size});
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    const std::string input(data, data + size);
    if (!mutator || !input.starts_with('"') || seed % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);

    // The newest entries are the last ones.
    std::string mutated = mutator->Mutate(input, seed);
    while (mutated.size() > maxSize)
        mutated.erase(0, mutated.find('\n') + 1);
    return mutated.copy(reinterpret_cast<char*>(data), maxSize);
}
