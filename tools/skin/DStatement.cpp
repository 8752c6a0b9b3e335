/*
 * Reads an indented description into a tree of statements and gives checked access to their parts.
 * ReadFile turns each line into a statement with Parse and hangs it under its parent by indent.
 * Resolve then puts the children of "include" and "with" lines in place of those lines, and calls
 * ReadFile again for an included file. The accessors end in Fail when something is missing, which
 * throws with the file and line number.
 */
#include "DStatement.h"

#include "Files.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace marrowfen::skin {
namespace {

constexpr size_t kIndentWidth = 4;

std::optional<double> ToNumber(const std::string& text)
{
    // The number must fill the whole text: 12px is refused, and so is +5, because from_chars takes
    // no plus sign.
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? std::optional(value) : std::nullopt;
}

} // namespace

std::vector<DStatement> DStatement::ReadFile(const std::string& path)
{
    DStatement root;
    // The chain of statements that the next line may go under: the root first, then one for each
    // level down to the latest statement.
    std::vector<DStatement*> open{&root};
    std::istringstream lines(ReadBytes(path));
    std::string line;
    bool inLongText = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#')
            continue;

        DStatement statement = Parse(line, path + ":" + std::to_string(number));
        // A line of quoted text alone has no kind and continues the latest statement, whatever its
        // indent. The first such line adds a text, and those that follow lengthen it: "one" and
        // then "two" become one text, "one two".
        const bool followsText = std::exchange(inLongText, statement.mKind.empty());
        if (inLongText) {
            if (followsText)
                open.back()->mTexts.back() += " " + statement.Text(0);
            else
                open.back()->mTexts.push_back(statement.Text(0));
            continue;
        }

        const size_t depth = indent / kIndentWidth;
        if (indent % kIndentWidth != 0 || depth >= open.size())
            statement.Fail("indent by four blanks a level");
        // Closes whatever is as deep as this line or deeper. It must come before the new child is
        // added, since that may move the child's siblings in memory and leave pointers to them
        // dangling.
        open.resize(depth + 1);
        open.push_back(&open.back()->mChildren.emplace_back(std::move(statement)));
    }
    return Resolve(std::move(root.mChildren), path.substr(0, path.rfind('/') + 1));
}

DStatement DStatement::Parse(const std::string& line, const std::string& location)
{
    DStatement statement;
    statement.mLocation = location;
    for (size_t start = line.find_first_not_of(' '); start != std::string::npos;) {
        size_t end = line.find(line[start] == '"' ? '"' : ' ', start + 1);
        if (line[start] != '"')
            statement.AddToken(line.substr(start, end - start));
        else if (end == std::string::npos)
            statement.Fail("a quotation mark is missing");
        else
            statement.mTexts.push_back(line.substr(start + 1, end++ - start - 1));
        start = line.find_first_not_of(' ', end);
    }
    return statement;
}

void DStatement::AddToken(const std::string& token)
{
    // The order of the tests decides: the first unquoted token is the kind, even if it is a
    // number, and +5 is an option named 5. An option given twice keeps its last value.
    if (mKind.empty())
        mKind = token;
    else if (token[0] == '+')
        mOptions[token.substr(1)] = {};
    else if (const size_t equals = token.find('='); equals != std::string::npos)
        mOptions[token.substr(0, equals)] = token.substr(equals + 1);
    else if (const auto number = ToNumber(token))
        mNumbers.push_back(*number);
    else
        mWords.push_back(token);
}

std::vector<DStatement> DStatement::Resolve(std::vector<DStatement> statements, const std::string& folder)
{
    std::vector<DStatement> resolved;
    for (DStatement& statement : statements) {
        // Children are resolved before their parent is looked at, so an inner "with" is applied
        // before an outer one.
        statement.mChildren = statement.mKind == "include" ? ReadFile(folder + statement.Word(0))
                                                           : Resolve(std::move(statement.mChildren), folder);
        if (statement.mKind != "include" && statement.mKind != "with") {
            resolved.push_back(std::move(statement));
            continue;
        }
        for (DStatement& child : statement.mChildren) {
            // Only direct children inherit. Offsets add up: a "with" at 10 5 inside one at 100 50
            // shifts by 110 55. A line without numbers shifts nothing, but one with a single
            // number fails in Place.
            child.Inherit(statement.mOptions, statement.mNumbers.empty() ? Point{} : statement.Place());
            resolved.push_back(std::move(child));
        }
    }
    return resolved;
}

void DStatement::Inherit(const Options& options, Point offset)
{
    // insert keeps an option that is there already, so the statement's own value wins, then that
    // of the nearest "with".
    mOptions.insert(options.begin(), options.end());
    mOffset = {mOffset.x + offset.x, mOffset.y + offset.y};
}

const std::string& DStatement::Word(size_t index) const
{
    if (index >= mWords.size())
        Fail("a name is missing");
    return mWords[index];
}

double DStatement::Number(size_t index) const
{
    if (index >= mNumbers.size())
        Fail("a number is missing");
    return mNumbers[index];
}

const std::string& DStatement::Text(size_t index) const
{
    if (index >= mTexts.size())
        Fail("a quoted text is missing");
    return mTexts[index];
}

Point DStatement::Place() const
{
    return {Number(0) + mOffset.x, Number(1) + mOffset.y};
}

Rect DStatement::Box() const
{
    const Point place = Place();
    // With three numbers the box is square: 10 20 60 is 60 wide and 60 high.
    return {place.x, place.y, Number(2), Number(mNumbers.size() > 3 ? 3 : 2)};
}

std::string DStatement::Option(const std::string& name, const std::string& fallback) const
{
    return Has(name) ? mOptions.at(name) : fallback;
}

double DStatement::NumberOption(const std::string& name, double fallback) const
{
    // An option given as a flag, such as +room, has no value to convert, so it fails here and
    // doesn't take the fallback.
    const auto number = Has(name) ? ToNumber(mOptions.at(name)) : fallback;
    if (!number)
        Fail(name + " must be a number");
    return *number;
}

void DStatement::Fail(const std::string& reason) const
{
    throw std::runtime_error(mLocation + ": " + reason);
}

} // namespace marrowfen::skin
