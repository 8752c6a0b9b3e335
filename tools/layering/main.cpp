// Refuses every #include that reaches a folder later in the order than the includer's own folder.
//
//     layering SOURCES FOLDER...
//
// SOURCES holds the FOLDERs, first first. Each finding is printed as a compiler prints an error, so that an editor can
// jump to it, and any finding fails the program. Files outside the named folders are not checked.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DFolderOrder {
public:
    explicit DFolderOrder(std::vector<std::string> folders) : mFolders(std::move(folders)) {}

    /// The place in the order of the folder that a path relative to the sources starts with.
    std::optional<size_t> RankOf(const fs::path& relative) const
    {
        if (relative.empty())
            return std::nullopt;
        const auto found = std::find(mFolders.begin(), mFolders.end(), relative.begin()->string());
        if (found == mFolders.end())
            return std::nullopt;
        return found - mFolders.begin();
    }

    const std::string& NameOf(size_t rank) const { return mFolders[rank]; }

private:
    std::vector<std::string> mFolders;
};

struct Include {
    bool quoted;
    fs::path path;
};

std::optional<Include> ParseInclude(const std::string& line)
{
    static const std::regex kDirective(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::smatch match;
    if (!std::regex_search(line, match, kDirective))
        return std::nullopt;
    return Include{match[1] == "\"", match[2].str()};
}

/// The included file relative to the sources. A quoted include is looked for beside the includer first, as the
/// compiler does, so that "../screens/X.h" counts as much as "screens/X.h".
fs::path Resolve(const Include& include, const fs::path& sources, const fs::path& includer)
{
    if (include.quoted) {
        const fs::path beside = (includer.parent_path() / include.path).lexically_normal();
        if (fs::exists(beside))
            return beside.lexically_relative(sources);
    }
    return include.path.lexically_normal();
}

/// The number of findings in one file.
int CheckFile(const fs::path& file, const fs::path& sources, const DFolderOrder& order)
{
    const std::optional<size_t> own = order.RankOf(file.lexically_relative(sources));
    if (!own)
        return 0;
    std::ifstream stream(file);
    int findings = 0;
    std::string line;
    for (int number = 1; std::getline(stream, line); ++number) {
        const std::optional<Include> include = ParseInclude(line);
        if (!include)
            continue;
        const std::optional<size_t> reached = order.RankOf(Resolve(*include, sources, file));
        if (reached && *reached > *own) {
            std::fprintf(stderr, "%s:%d: error: %s/ may not include %s: %s/ comes after %s/ in the folder order\n",
                         file.c_str(), number, order.NameOf(*own).c_str(), include->path.c_str(),
                         order.NameOf(*reached).c_str(), order.NameOf(*own).c_str());
            ++findings;
        }
    }
    return findings;
}

bool IsSource(const fs::directory_entry& entry)
{
    const fs::path extension = entry.path().extension();
    return entry.is_regular_file() && (extension == ".h" || extension == ".cpp");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: layering SOURCES FOLDER...\n");
        return 2;
    }
    const fs::path sources = fs::absolute(argv[1]).lexically_normal();
    const std::vector<std::string> folders(argv + 2, argv + argc);
    // A mistyped path would otherwise leave nothing to check, and pass.
    for (const std::string& folder : folders)
        if (!fs::is_directory(sources / folder)) {
            std::fprintf(stderr, "layering: there is no folder %s\n", (sources / folder).c_str());
            return 2;
        }

    const DFolderOrder order(folders);
    int findings = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources))
        if (IsSource(entry))
            findings += CheckFile(entry.path(), sources, order);
    if (findings == 0)
        return 0;
    std::fprintf(
        stderr,
        "layering: includes that reach a folder later in the order: %d. A lower folder reaches a higher one by a "
        "message to a node, or through an interface that it declares and the higher one installs.\n",
        findings);
    return 1;
}
