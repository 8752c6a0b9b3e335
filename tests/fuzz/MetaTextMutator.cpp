/*
 * Makes new text inputs for a fuzzer out of known lines. A mutation drops some of the input's
 * lines and appends entries built from the vocabulary, where a key keeps its spelling and the
 * value mostly stays a table, a string or a number as before. The vocabulary needs at least one
 * entry, because entries are picked by index without a check for none.
 */
#include "fuzz/MetaTextMutator.h"

#include "foundation/StringUtilities.h"
#include "foundation/parameters/TableText.h"

#include <algorithm>

namespace marrowfen::fuzz {

namespace {

constexpr size_t kMostNewEntries = 60;
constexpr size_t kMostRivals = 24;
constexpr size_t kMostTableColumns = 30;

constexpr const char* kNumbers[] = {"0",
                                    "1",
                                    "-1",
                                    "2",
                                    "3",
                                    "7",
                                    "24",
                                    "255",
                                    "65536",
                                    "2147483647",
                                    "-2147483648",
                                    "4294967296",
                                    "4611686018427387904",
                                    "9223372036854775807",
                                    "-9223372036854775807",
                                    "0.0",
                                    "0.5",
                                    "-0.5",
                                    "0.000001",
                                    "1000000.0",
                                    "300000000000000000000000000000000000000.0",
                                    "-300000000000000000000000000000000000000.0",
                                    "9000000000000000000000000000000000000000.0"};

constexpr const char* kWords[] = {"",      "on",   "off",   "true",       "None",     "Play",     "Record",
                                  "Armed", "Seek", "riff1", ".app.lb.rs", "take.psi", "take.psf", "../..",
                                  "/",     "*",    "%s%n",  "nan",        "inf",      "1e39"};

// Adds no escapes, so the text must hold no quotes of its own.
std::string Quoted(const std::string& text)
{
    return '"' + text + '"';
}

/// With the colon.
std::string KeyOf(const std::string& entry)
{
    // An entry without a colon gives an empty key, because npos + 1 is 0.
    return entry.substr(0, entry.find(':') + 1);
}

} // namespace

MetaTextMutator::MetaTextMutator(const std::string& vocabulary) : mEntries(Tokenize(vocabulary, '\n')) {}

std::string MetaTextMutator::Mutate(const std::string& text, unsigned seed)
{
    // Seeding on each call makes the result depend on the text and the seed, not on earlier calls.
    mRandom.seed(seed);
    std::string mutated;
    for (const std::string& line : Tokenize(text, '\n'))
        if (Below(8) != 0)
            mutated += line + '\n';
    // With 20 vocabulary entries this adds 1 to 6 lines, and with many at most 60. Each ends in a
    // newline, which the custom mutator in Fuzzer.cpp needs to cut whole lines from the front.
    for (size_t count = 1 + Below(std::min(kMostNewEntries, mEntries.size() / 4 + 1)); count > 0; --count)
        mutated += MakeEntry() + '\n';
    return mutated;
}

/// Most keys belong to the effects, deep in the tree. The few near its root decide more, and so come up more often.
const std::string& MetaTextMutator::PickEntry()
{
    const auto depth = [](const std::string& entry) { return std::ranges::count(KeyOf(entry), '.'); };
    const std::string* picked = &mEntries[Below(mEntries.size())];
    // At least half the picks face no rival, which keeps deep keys in play; the others face up to
    // 23. A tie keeps the earlier pick.
    for (size_t rivals = Below(2) * Below(kMostRivals); rivals > 0; --rivals) {
        const std::string& rival = mEntries[Below(mEntries.size())];
        if (depth(rival) < depth(*picked))
            picked = &rival;
    }
    return *picked;
}

/// Mostly a value of the kind that the key has.
std::string MetaTextMutator::MakeEntry()
{
    const std::string& entry = PickEntry();
    const std::string& other = mEntries[Below(mEntries.size())];
    const std::string key = KeyOf(entry);
    if (Below(8) == 0)
        return key + other.substr(KeyOf(other).size());
    // A table also ends in a quote, so this test has to come before those for plain strings.
    if (entry.ends_with("]\""))
        return key + Quoted(MakeTable());
    if (entry.ends_with('"') && Below(3) != 0)
        return entry;
    if (entry.ends_with('"'))
        return key + Quoted(Below(4) == 0 ? MakeNumber() : kWords[Below(std::size(kWords))]);
    return key + MakeNumber();
}

std::string MetaTextMutator::MakeNumber()
{
    return kNumbers[Below(std::size(kNumbers))];
}

std::string MetaTextMutator::MakeTable()
{
    std::vector<std::string> first, second;
    // The inner draw gives a limit of 1 to 30 and the outer one a count up to it, so short tables
    // are commoner and none is empty.
    for (size_t count = 1 + Below(1 + Below(kMostTableColumns)); count > 0; --count) {
        first.push_back(MakeNumber());
        second.push_back(Below(8) == 0 ? kWords[Below(std::size(kWords))] : MakeNumber());
    }
    return FormatListPairText(first, second);
}

} // namespace marrowfen::fuzz
