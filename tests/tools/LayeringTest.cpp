#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <sstream>

namespace marrowfen::test {
namespace {

using testing::HasSubstr;

constexpr char kOrder[] = "foundation engine riffs screens";

struct IncludeCase {
    const char* file;
    const char* line;
    bool refused;
};

// Each line goes into its file in this order, so the n-th line of a file here is its line n.
constexpr IncludeCase kCases[] = {
    {"riffs/DLoop.h", "#include \"foundation/DNode.h\"", false},
    {"riffs/DLoop.h", "#include \"riffs/song/DSong.h\"", false},
    {"riffs/DLoop.h", "#include <vector>", false},
    {"riffs/DLoop.h", "#include \"screens/DPanel.h\"", true},
    {"riffs/DLoop.h", "// #include \"screens/DPanel.h\"", false},
    {"riffs/DLoop.h", "  #  include <screens/DPanel.h>", true},
    {"riffs/DLoop.h", "", false},
    {"riffs/DLoop.h", "#include \"screens/DPanel.h\" // once more, further down", true},
    // A quoted include is found beside the includer first, so going round by ../ is no way out.
    {"riffs/song/DSong.cpp", "#include \"../../screens/DPanel.h\"", true},
    {"riffs/song/DSong.cpp", "#include \"../DLoop.h\"", false},
    {"riffs/song/DSong.cpp", "#include \"engine/vst/DHost.h\"", false},
    {"engine/vst/DHost.h", "#include \"riffs/DLoop.h\"", true},
    {"screens/DPanel.h", "#include \"riffs/DLoop.h\"", false},
    {"screens/DPanel.h", "#include \"screens/DPanel.h\"", false},
    {"foundation/DNode.h", "#pragma once", false},
};

struct CheckedTree {
    std::string folder;
    CommandResult result;
};

/// Writes the cases' lines, or only those that are allowed, into a tree of their files, and checks it.
CheckedTree CheckTree(bool withRefused)
{
    std::map<std::string, std::string> files;
    for (const IncludeCase& include : kCases) {
        // A refused line that is left out stays an empty line, so that the others keep their numbers.
        const bool written = withRefused || !include.refused;
        files[include.file] += std::string(written ? include.line : "") + "\n";
    }
    const std::string folder = MakeScratchFolder();
    for (const auto& [file, text] : files)
        WriteFile(folder + "/" + file, text);
    return {folder, RunCommand(BuildFolder() + "/bin/layering " + folder + " " + kOrder)};
}

/// "riffs/DLoop.h:4" for each error in the output.
std::multiset<std::string> ErrorPlaces(const CheckedTree& tree)
{
    const std::string prefix = tree.folder + "/";
    std::multiset<std::string> places;
    std::istringstream output(tree.result.output);
    for (std::string line; std::getline(output, line);) {
        const size_t end = line.find(": error: ");
        if (line.starts_with(prefix) && end != std::string::npos)
            places.insert(line.substr(prefix.size(), end - prefix.size()));
    }
    return places;
}

TEST(Layering, RefusesEachIncludeOfALaterFolderByFileAndLine)
{
    std::multiset<std::string> expected;
    std::map<std::string, int> lines;
    for (const IncludeCase& include : kCases) {
        const int number = ++lines[include.file];
        if (include.refused)
            expected.insert(std::string(include.file) + ":" + std::to_string(number));
    }

    const CheckedTree run = CheckTree(true);

    EXPECT_NE(run.result.status, 0) << run.result.output;
    EXPECT_EQ(ErrorPlaces(run), expected) << run.result.output;
    EXPECT_THAT(
        run.result.output,
        HasSubstr("riffs/DLoop.h:4: error: riffs/ may not include screens/DPanel.h: screens/ comes after riffs/"));
}

TEST(Layering, PassesATreeWhoseIncludesKeepTheOrder)
{
    const CheckedTree run = CheckTree(false);

    EXPECT_EQ(run.result.status, 0) << run.result.output;
    EXPECT_EQ(run.result.output, "");
}

TEST(Layering, FailsWhereAFolderOfTheOrderIsMissing)
{
    const std::string folder = MakeScratchFolder();
    WriteFile(folder + "/riffs/DLoop.h", "#include \"screens/DPanel.h\"\n");

    const CommandResult result = RunCommand(BuildFolder() + "/bin/layering " + folder + " riffs screens");

    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.output, HasSubstr("there is no folder " + folder + "/screens"));
}

} // namespace
} // namespace marrowfen::test
