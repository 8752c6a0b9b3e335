#include "foundation/parameters/TableText.h"

#include "foundation/StringUtilities.h"

namespace marrowfen {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Lenient: whatever stands at the two ends counts as the brackets.
std::string_view WithoutBrackets(std::string_view text)
{
    return text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}

} // namespace

std::string FormatListPairText(const std::vector<std::string>& first, const std::vector<std::string>& second, bool* ok)
{
    const bool valid = !first.empty() && first.size() == second.size();
    if (ok)
        *ok = valid;
    return valid ? "[[" + Join(first, ',') + "]|[" + Join(second, ',') + "]]" : kEmptyTableText;
}

bool ParseListPairText(std::string_view text, std::vector<std::string>& first, std::vector<std::string>& second)
{
    const std::string compact = TrimText(text);
    const std::vector<std::string> lists = Tokenize(WithoutBrackets(compact), '|');
    if (lists.size() < 2 || WithoutBrackets(lists[0]).empty())
        return false;
    Tokenize(WithoutBrackets(lists[0]), ',', first);
    Tokenize(WithoutBrackets(lists[1]), ',', second);
    return !first.empty() && first.size() == second.size();
}

std::string TrimText(std::string_view text)
{
    std::string trimmed(text);
    std::erase_if(trimmed, [](char character) { return kWhiteSpace.find(character) != kWhiteSpace.npos; });
    return trimmed;
}

} // namespace marrowfen
