/*
 * Converts text between UTF-8 bytes and UTF-16 units, one character at a time. Each conversion
 * loop takes a code point from the source with a Take function, which also moves the position on,
 * and passes it to the Append function of the other encoding. Malformed input is replaced while it
 * is being decoded, so the Append functions receive valid code points only. UTF-16 handed in
 * directly is stored unchecked, and is checked when it is turned into UTF-8.
 */
#include "windowing/DPlatformString.h"

#include <bit>
#include <cstring>

namespace marrowfen {

namespace {

constexpr char32_t kSubstitute = '#';
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kAfterSurrogates = 0xE000;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;
/// The first character that takes 2, 3 and 4 bytes.
constexpr char32_t kFirstOfLength[] = {0, 0, 0x80, 0x800, kFirstPaired};

bool IsSurrogate(char32_t character)
{
    return character >= kHighSurrogates && character < kAfterSurrogates;
}

// The position must lie inside the text. At least one byte is used up each time, so the caller's
// loop ends.
char32_t TakeUTF8(const std::string& text, size_t& position)
{
    const auto first = static_cast<unsigned char>(text[position++]);
    // The leading one bits give the length: 0xE2 is 11100010, so 3 bytes. A single one marks a
    // continuation byte, which cannot come first.
    const int length = std::countl_one(first);
    if (length == 0)
        return first;
    if (length == 1 || length > 4)
        return kSubstitute;

    char32_t character = first & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The byte that does not fit is left for the next call: E2 41 gives '#' and then 'A'.
        if (position == text.size() || (text[position] & 0xC0) != 0x80)
            return kSubstitute;
        character = character << 6 | (text[position++] & 0x3F);
    }
    // The lower bound rejects overlong forms, such as C0 80 for 0.
    const bool valid = character >= kFirstOfLength[length] && character <= kLastCharacter && !IsSurrogate(character);
    return valid ? character : kSubstitute;
}

char32_t TakeUTF16(const std::u16string& units, size_t& position)
{
    const char32_t first = units[position++];
    if (!IsSurrogate(first))
        return first;
    if (first >= kLowSurrogates || position == units.size() || units[position] < kLowSurrogates ||
        units[position] >= kAfterSurrogates)
        return kSubstitute;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return kFirstPaired + ((first - kHighSurrogates) << 10) + (units[position++] - kLowSurrogates);
}

void AppendUTF8(std::string& text, char32_t character)
{
    // The entry for length 1 is 0, so the loop stops there at the latest.
    int length = 4;
    while (character < kFirstOfLength[length])
        --length;
    // The cast below keeps the low byte: for length 3, 0x1FE0 becomes 0xE0.
    const char32_t lead = length == 1 ? 0 : 0xFF00 >> length;
    text += static_cast<char>(lead | character >> (6 * (length - 1)));
    for (int i = length - 2; i >= 0; --i)
        text += static_cast<char>(0x80 | ((character >> (6 * i)) & 0x3F));
}

void AppendUTF16(std::u16string& units, char32_t character)
{
    if (character < kFirstPaired) {
        units += static_cast<char16_t>(character);
        return;
    }
    units += static_cast<char16_t>(kHighSurrogates + ((character - kFirstPaired) >> 10));
    units += static_cast<char16_t>(kLowSurrogates + (character & 0x3FF));
}

} // namespace

DPlatformString DPlatformString::FromString(const std::string& text)
{
    DPlatformString result;
    for (size_t position = 0; position < text.size();)
        AppendUTF16(result.mUnits, TakeUTF8(text, position));
    return result;
}

DPlatformString DPlatformString::FromCString(const char* text)
{
    return FromString(text ? text : "");
}

DPlatformString DPlatformString::FromUTF16(const char16_t* units, size_t count)
{
    DPlatformString result;
    result.mUnits.assign(units, count);
    return result;
}

DPlatformString& DPlatformString::Append(const DPlatformString& other)
{
    mUnits += other.mUnits;
    return *this;
}

char16_t DPlatformString::CharAt(int index) const
{
    return index >= 0 && index < Length() ? mUnits[index] : u'\0';
}

std::unique_ptr<char[]> DPlatformString::ToUTF8() const
{
    if (mUnits.empty())
        return nullptr;
    std::string text;
    ToStdString(text);
    // The array starts zeroed, which supplies the terminator.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

void DPlatformString::ToStdString(std::string& text) const
{
    text.clear();
    for (size_t position = 0; position < mUnits.size();)
        AppendUTF8(text, TakeUTF16(mUnits, position));
}

} // namespace marrowfen
