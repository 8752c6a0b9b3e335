#pragma once

#include <string_view>

// What labels and text views share.

namespace marrowfen {

/// The caret shows for this many ticks, and then hides for as many.
inline constexpr int kTicksPerBlink = 10;

constexpr bool IsDigit(char key)
{
    return key >= '0' && key <= '9';
}

/// What is typed ends up in file names and in meta text, so most punctuation is refused.
constexpr bool IsTypable(char key)
{
    constexpr std::string_view kOthers = "\b\t\r\x1b\x1c\x1d\x1e\x1f !#%'()+,-.:;=?_~";
    const bool isLetter = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
    return isLetter || IsDigit(key) || kOthers.find(key) != kOthers.npos;
}

// Only ASCII can be typed, but a stored text may hold any UTF-8, whose characters must not be cut in two.

constexpr bool IsContinuationByte(char byte)
{
    return (byte & 0xC0) == 0x80;
}

/// Where the character before a position begins; 0 at the start.
constexpr size_t CharacterBefore(std::string_view text, size_t position)
{
    while (position > 0 && IsContinuationByte(text[--position])) {
    }
    return position;
}

/// Where the character at a position ends; the position itself at the end.
constexpr size_t CharacterAfter(std::string_view text, size_t position)
{
    while (position < text.size() && ++position < text.size() && IsContinuationByte(text[position])) {
    }
    return position;
}

} // namespace marrowfen
