#pragma once

#include "controls/Typing.h"

#include <string>
#include <string_view>

namespace marrowfen {

inline constexpr char kEllipsis[] = "...";

/// The first position between characters at which `holds` is true, where it stays true up to the end of the text and
/// holds there. Found by halving, so that a long text costs a few measurements rather than one for each character.
template <class Holds>
size_t FirstPositionWhere(std::string_view text, const Holds& holds)
{
    if (holds(size_t{0}))
        return 0;
    size_t fails = 0;
    size_t found = text.size();
    while (CharacterAfter(text, fails) < found) {
        size_t middle = fails + (found - fails) / 2;
        while (middle > fails && IsContinuationByte(text[middle]))
            --middle;
        if (middle == fails)
            middle = CharacterAfter(text, fails);
        (holds(middle) ? found : fails) = middle;
    }
    return found;
}

/// The text, or as much of it as fits with an ellipsis after it. `widthOf` measures a text as it will be drawn.
template <class Measure>
std::string CutToWidth(std::string text, float width, const Measure& widthOf)
{
    if (text.size() <= 2 || widthOf(text) <= width)
        return text;
    const size_t tooWide =
        FirstPositionWhere(text, [&](size_t length) { return widthOf(text.substr(0, length) + kEllipsis) > width; });
    text.resize(CharacterBefore(text, tooWide));
    return text + kEllipsis;
}

/// "capture_FL & capture_FR" as "capture_FL & FR": the second of a pair without the words that it shares with the
/// first, so that a narrow box shows where two pairs differ. Words end at anything that is no letter or digit, and a
/// byte beyond ASCII counts as a letter, so that no character is cut in two.
inline std::string WithoutSharedWords(const std::string& pair)
{
    constexpr std::string_view kAnd = " & ";
    const size_t middle = pair.find(kAnd);
    if (middle == std::string::npos)
        return pair;
    const std::string_view first = std::string_view(pair).substr(0, middle);
    const std::string_view second = std::string_view(pair).substr(middle + kAnd.size());
    const auto inWord = [](char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(byte) || (byte & 0x80) != 0;
    };
    size_t shared = 0;
    while (shared < first.size() && shared < second.size() && first[shared] == second[shared])
        ++shared;
    while (shared > 0 && inWord(first[shared - 1]))
        --shared;
    if (shared == 0 || shared == second.size())
        return pair;
    return std::string(first) + std::string(kAnd) + std::string(second.substr(shared));
}

} // namespace marrowfen
