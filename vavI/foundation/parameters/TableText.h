#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marrowfen {

// Table text keeps two lists of equal length in one string: "[[row,column]|[0,0]]".
// Nothing is escaped, so an element cannot hold a bracket, a bar, a comma or white space.

inline constexpr char kEmptyTableText[] = "[[]|[]]";

/// Gives kEmptyTableText when the lists are empty or differ in length; `ok` is then set to false.
std::string FormatListPairText(const std::vector<std::string>& first, const std::vector<std::string>& second,
                               bool* ok = nullptr);

/// Appends to the lists. False for an empty or incomplete table, and when the lists end up differing in length.
bool ParseListPairText(std::string_view text, std::vector<std::string>& first, std::vector<std::string>& second);

/// Removes all white space, wherever it stands.
std::string TrimText(std::string_view text);

} // namespace marrowfen
