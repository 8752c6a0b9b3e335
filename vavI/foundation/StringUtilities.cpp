#include "foundation/StringUtilities.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace marrowfen {
namespace {

constexpr std::string_view kSpaces = " \t\r\n\v\f";
constexpr int kDecimals = 6;
constexpr size_t kLongestFixedDouble = 320;

std::string ShiftLetters(std::string_view text, char fromA, char toA)
{
    std::string shifted(text);
    for (char& byte : shifted)
        if (byte >= fromA && byte <= fromA + ('z' - 'a'))
            byte = static_cast<char>(byte - fromA + toA);
    return shifted;
}

/// from_chars takes neither leading spaces nor a plus sign.
std::string_view FromStartOfNumber(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(kSpaces), text.size()));
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    return text;
}

/// Whether a number that no double can hold is too close to zero, and not too far from it.
bool IsTiny(std::string_view number)
{
    const size_t exponent = number.find_first_of("eE");
    if (exponent != number.npos)
        return number[exponent + 1] == '-';
    return number[number.find_first_not_of("-0")] == '.';
}

} // namespace

int64_t StringFind(std::string_view text, std::string_view part)
{
    const size_t position = text.find(part);
    return position == text.npos ? -1 : static_cast<int64_t>(position);
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    std::string result;
    for (size_t found = 0; !pattern.empty() && (found = text.find(pattern)) != text.npos;) {
        result.append(text.substr(0, found)).append(replacement);
        text.remove_prefix(found + pattern.size());
    }
    result.append(text);
    return result;
}

std::string ToLower(std::string_view text)
{
    return ShiftLetters(text, 'A', 'a');
}

std::string ToUpper(std::string_view text)
{
    return ShiftLetters(text, 'a', 'A');
}

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kSpaces);
    if (first == text.npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpaces) - first + 1));
}

namespace {

constexpr bool StartsCharacter(char byte)
{
    return (byte & 0xC0) != 0x80;
}

} // namespace

std::string FirstBytes(std::string text, size_t count)
{
    if (text.size() <= count)
        return text;
    while (count > 0 && !StartsCharacter(text[count]))
        --count;
    text.resize(count);
    return text;
}

DStringList Split(std::string_view text, char separator)
{
    DStringList pieces;
    Split(text, separator, pieces);
    return pieces;
}

void Split(std::string_view text, char separator, DStringList& pieces)
{
    for (size_t end = 0; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1))
        pieces.emplace_back(text.substr(0, end));
    pieces.emplace_back(text);
}

DStringList Tokenize(std::string_view text, char separator)
{
    DStringList pieces = Split(text, separator);
    std::erase(pieces, std::string());
    return pieces;
}

void Tokenize(std::string_view text, char separator, DStringList& pieces)
{
    for (std::string& piece : Tokenize(text, separator))
        pieces.push_back(std::move(piece));
}

std::string Join(const DStringList& pieces, char separator)
{
    std::string text;
    Join(text, separator, pieces);
    return text;
}

void Join(std::string& text, char separator, const DStringList& pieces)
{
    for (size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0)
            text += separator;
        text += pieces[index];
    }
}

std::string LongToString(int32_t value)
{
    return std::to_string(value);
}

std::string Int64ToString(int64_t value)
{
    return std::to_string(value);
}

std::string FloatToString(double value)
{
    char digits[kLongestFixedDouble];
    const auto written =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, kDecimals);
    return std::string(digits, written.ptr);
}

std::optional<int64_t> ParseInt64(std::string_view text)
{
    text = FromStartOfNumber(text);
    int64_t value = 0;
    const std::errc error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? INT64_MIN : INT64_MAX;
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

std::optional<double> ParseDouble(std::string_view text)
{
    text = FromStartOfNumber(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        const double magnitude = IsTiny({text.data(), end}) ? 0 : std::numeric_limits<double>::max();
        return text.starts_with('-') ? -magnitude : magnitude;
    }
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

} // namespace marrowfen
