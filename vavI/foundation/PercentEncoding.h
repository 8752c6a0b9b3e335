#pragma once

#include <string>
#include <string_view>

namespace marrowfen {

/// Writes "%" and the reserved bytes as "%" and two hexadecimal digits.
std::string PercentEncode(std::string_view text, bool (*isReserved)(unsigned char));
/// A "%" without its two digits stays as it is.
std::string PercentDecode(std::string_view text);

} // namespace marrowfen
