#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Format.h"

// Strings are bytes, UTF-8 where they hold text. Nothing here depends on the locale.

namespace marrowfen {

using DString = std::string;
using DStringList = std::vector<std::string>;

inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}
inline bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.ends_with(suffix);
}
inline bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != text.npos;
}

/// The position of the first occurrence, or -1.
int64_t StringFind(std::string_view text, std::string_view part);

/// Replaces from left to right, never searching what it put in. An empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

/// Only ASCII letters change.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

/// Without the spaces, tabs and line ends at either end.
std::string Trim(std::string_view text);

/// In bytes. Names and titles from files, peers and servers are cut to this where they come in, unless they have a
/// limit of their own: more than any window shows, and as long as a file name may be.
inline constexpr size_t kLongestName = 255;

/// At most the first `count` bytes of a UTF-8 text, never cutting a character in two.
std::string FirstBytes(std::string text, size_t count);

/// The pieces between separators, leaving out the empty ones. The second form appends to a list.
DStringList Tokenize(std::string_view text, char separator);
void Tokenize(std::string_view text, char separator, DStringList& pieces);

/// Every piece between separators; an empty text is one empty piece. The second form appends to a list.
DStringList Split(std::string_view text, char separator);
void Split(std::string_view text, char separator, DStringList& pieces);

/// The pieces with the separator between them. The second form appends to a text.
std::string Join(const DStringList& pieces, char separator);
void Join(std::string& text, char separator, const DStringList& pieces);

inline std::string CopyString(std::string_view text)
{
    return std::string(text);
}
/// ASCII's: a Tab, a line break, Delete and the like.
constexpr bool IsControlCharacter(char character)
{
    return (character >= 0 && character < ' ') || character == '\x7f';
}

inline std::string CharToString(char character)
{
    return std::string(1, character);
}
std::string LongToString(int32_t value);
std::string Int64ToString(int64_t value);
/// Six decimals, as "%f" gives them.
std::string FloatToString(double value);

/// The decimal number that the text starts with, after any spaces; what follows it is ignored. Nothing when there is
/// no number. One that is out of range gives the nearest value that there is.
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

} // namespace marrowfen
