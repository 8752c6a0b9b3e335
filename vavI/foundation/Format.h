#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace marrowfen {

/// One value given to Format. It borrows its text, so it must not outlive the call.
struct FormatArgument {
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };

    template <class T>
    requires std::integral<T> || std::is_enum_v<T> FormatArgument(T value)
        : kind(std::is_unsigned_v<T> ? Kind::Unsigned : Kind::Signed),
          integer(static_cast<int64_t>(value)),
          isWide(sizeof(T) > sizeof(int32_t))
    {
    }
    template <std::floating_point T>
    FormatArgument(T value) : kind(Kind::Real), real(static_cast<double>(value))
    {
    }
    FormatArgument(std::string_view value) : kind(Kind::Text), text(value) {}
    FormatArgument(const std::string& value) : kind(Kind::Text), text(value) {}
    FormatArgument(const char* value) : kind(Kind::Text), text(value ? value : "(null)") {}
    FormatArgument(const void* value) : kind(Kind::Pointer), integer(reinterpret_cast<intptr_t>(value)), isWide(true) {}

    Kind kind;
    int64_t integer = 0;
    bool isWide = false;
    double real = 0;
    std::string_view text;
};

std::string FormatList(std::string_view format, std::initializer_list<FormatArgument> arguments);

/// printf into a string, always as in the C locale. The arguments carry their own types, so "%s" takes a std::string
/// or a string_view, and "%d", "%ld" and "%qi" each take an integer of any width.
template <class... Arguments>
std::string Format(std::string_view format, const Arguments&... arguments)
{
    return FormatList(format, {FormatArgument(arguments)...});
}

} // namespace marrowfen
