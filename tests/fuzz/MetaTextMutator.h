#pragma once

#include <random>
#include <string>
#include <vector>

namespace marrowfen::fuzz {

/// Changes meta text an entry at a time. Changing bytes alone would hardly ever spell a key, and a target that builds a
/// whole song gets through too few inputs to wait for that.
class MetaTextMutator {
public:
    explicit MetaTextMutator(const std::string& vocabulary);

    std::string Mutate(const std::string& text, unsigned seed);

private:
    size_t Below(size_t limit) { return mRandom() % limit; }
    const std::string& PickEntry();
    std::string MakeEntry();
    std::string MakeNumber();
    std::string MakeTable();

    const std::vector<std::string> mEntries;
    std::minstd_rand mRandom;
};

} // namespace marrowfen::fuzz
