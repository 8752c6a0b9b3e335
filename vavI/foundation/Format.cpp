#include "foundation/Format.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>

#include "foundation/ScopeGuard.h"

namespace marrowfen {
namespace {

using Kind = FormatArgument::Kind;

constexpr std::string_view kFlagsWidthAndPrecision = "-+ #0123456789.*";
constexpr std::string_view kLengthModifiers = "hlLqjzt";
constexpr std::string_view kRealConversions = "fFeEgGaA";
constexpr std::string_view kUnsignedConversions = "uxXo";

template <class Value>
void AppendPrinted(std::string& text, const std::string& directive, Value value)
{
    // The window toolkit may set the process's locale; this thread's own overrides it.
    static const locale_t plainLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(plainLocale);
    ScopeGuard restore([&] { uselocale(previous); });

    const size_t start = text.size();
    const auto length = static_cast<size_t>(std::max(0, std::snprintf(nullptr, 0, directive.c_str(), value)));
    text.resize(start + length);
    std::snprintf(text.data() + start, length + 1, directive.c_str(), value);
}

void AppendInteger(std::string& text, const std::string& head, char conversion, const FormatArgument& argument)
{
    const bool asUnsigned = kUnsignedConversions.find(conversion) != std::string_view::npos;
    if (conversion == 'c') {
        AppendPrinted(text, head + 'c', static_cast<int>(argument.integer));
    } else if (kRealConversions.find(conversion) != std::string_view::npos) {
        AppendPrinted(text, head + conversion, static_cast<double>(argument.integer));
    } else if (asUnsigned || argument.kind == Kind::Unsigned) {
        const uint64_t bits =
            argument.isWide ? static_cast<uint64_t>(argument.integer) : static_cast<uint32_t>(argument.integer);
        AppendPrinted(text, head + "ll" + (asUnsigned ? conversion : 'u'), static_cast<unsigned long long>(bits));
    } else {
        AppendPrinted(text, head + "lld", static_cast<long long>(argument.integer));
    }
}

/// The argument's type decides how it is read; the conversion only how it looks.
void AppendArgument(std::string& text, const std::string& head, char conversion, const FormatArgument& argument)
{
    switch (argument.kind) {
    case Kind::Signed:
    case Kind::Unsigned:
        AppendInteger(text, head, conversion, argument);
        break;
    case Kind::Real:
        AppendPrinted(text, head + (kRealConversions.find(conversion) != std::string_view::npos ? conversion : 'g'),
                      argument.real);
        break;
    case Kind::Text:
        if (head == "%")
            text += argument.text;
        else
            AppendPrinted(text, head + 's', std::string(argument.text).c_str());
        break;
    case Kind::Pointer:
        AppendPrinted(text, "%#llx", static_cast<unsigned long long>(argument.integer));
        break;
    }
}

std::string_view TakeLeading(std::string_view& text, std::string_view bytes)
{
    const std::string_view taken = text.substr(0, text.find_first_not_of(bytes));
    text.remove_prefix(taken.size());
    return taken;
}

} // namespace

std::string FormatList(std::string_view format, std::initializer_list<FormatArgument> arguments)
{
    std::string text;
    const FormatArgument* next = arguments.begin();
    for (size_t percent = 0; (percent = format.find('%')) != format.npos;) {
        text += format.substr(0, percent);
        format.remove_prefix(percent + 1);

        std::string head = "%";
        for (const char byte : TakeLeading(format, kFlagsWidthAndPrecision)) {
            if (byte != '*')
                head += byte;
            else if (next != arguments.end())
                head += std::to_string(next++->integer);
        }
        TakeLeading(format, kLengthModifiers);
        if (format.empty())
            return text + head;

        const char conversion = format.front();
        format.remove_prefix(1);
        if (conversion == '%')
            text += '%';
        else if (next == arguments.end())
            text += head + conversion;
        else
            AppendArgument(text, head, conversion, *next++);
    }
    text += format;
    return text;
}

} // namespace marrowfen
