#include "foundation/PercentEncoding.h"

#include "foundation/Format.h"

#include <charconv>
#include <optional>

namespace marrowfen {

namespace {

constexpr size_t kEscapeLength = 3;

std::optional<char> LeadingEscape(std::string_view text)
{
    if (text.size() < kEscapeLength || text.front() != '%')
        return std::nullopt;
    unsigned char byte = 0;
    const char* end = text.data() + kEscapeLength;
    if (std::from_chars(text.data() + 1, end, byte, 16).ptr != end)
        return std::nullopt;
    return static_cast<char>(byte);
}

} // namespace

std::string PercentEncode(std::string_view text, bool (*isReserved)(unsigned char))
{
    std::string encoded;
    for (const unsigned char byte : text) {
        if (byte == '%' || isReserved(byte))
            encoded += Format("%%%02X", byte);
        else
            encoded += static_cast<char>(byte);
    }
    return encoded;
}

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    while (!text.empty()) {
        const std::optional<char> escaped = LeadingEscape(text);
        decoded += escaped.value_or(text.front());
        text.remove_prefix(escaped ? kEscapeLength : 1);
    }
    return decoded;
}

} // namespace marrowfen
