/*
 * Turns a message into lines of meta text and reads such text back into items. ToMetaText writes
 * the inline fields of a small message, then the items that ValueText can render. In the other
 * direction, Parse draws tokens from NextToken in threes, as key, separator and value, and Store
 * picks the setter by the kind of the value. The position passed by reference is the only state
 * kept between tokens, and each reader leaves it just behind what it took.
 */
#include "foundation/DMetaText.h"

#include "foundation/StringUtilities.h"

namespace marrowfen {
namespace {

using Token = DMetaText::Token;
using TokenKind = DMetaText::TokenKind;

constexpr char kQuote = '"';

// A quote inside would end the text early, and the rest would be read as further entries.
std::string Quoted(std::string_view text)
{
    return kQuote + ReplaceAll(text, "\"", "''") + kQuote;
}

void AppendLine(std::string& text, std::string_view key, const std::string& value)
{
    text += Quoted(key) + ':' + value + '\n';
}

// Checks the tag as well as the type: a std::string stored with SetObject has the Object tag and
// is left out.
std::optional<std::string> ValueText(const DMsgItem& item)
{
    if (const auto* real = item.As<float>(); real && item.Tag() == ItemTag::Float)
        return FloatToString(*real);
    if (const auto* integer = item.As<int64_t>(); integer && item.Tag() == ItemTag::Int64)
        return Int64ToString(*integer);
    if (const auto* text = item.As<std::string>(); text && item.Tag() == ItemTag::String)
        return Quoted(*text);
    return std::nullopt;
}

// Covers spaces, control characters and line breaks. Bytes above 127 count too, whether char is
// signed (negative, so below '!') or not (above '~').
bool IsSeparator(char byte)
{
    return byte < '!' || byte > '~';
}

bool IsSign(char byte)
{
    return byte == '-' || byte == '+';
}

bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// Digits may follow but not start a word: 8bit reads as the integer 8 and then the word bit.
bool IsWordStart(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || Contains(".,~<>", {&byte, 1});
}

bool IsWordByte(char byte)
{
    return IsWordStart(byte) || IsDigit(byte);
}

void SkipWhile(std::string_view text, size_t& position, bool (*matches)(char))
{
    while (position < text.size() && matches(text[position]))
        ++position;
}

// Expects the position to be past the first digit, and start to be at the sign if there is one. A
// point makes the number real even with no digits after it; a second point ends it, so 1.2.3 gives
// the real 1.2 and then the word .3. Text that the parser rejects counts as 0.
Token ReadNumber(std::string_view text, size_t start, size_t& position)
{
    SkipWhile(text, position, IsDigit);
    const bool isReal = position < text.size() && text[position] == '.';
    if (isReal)
        SkipWhile(text, ++position, IsDigit);

    Token token{isReal ? TokenKind::Real : TokenKind::Integer, std::string(text.substr(start, position - start))};
    if (isReal)
        token.real = static_cast<float>(ParseDouble(token.text).value_or(0));
    else
        token.integer = ParseInt64(token.text).value_or(0);
    return token;
}

Token ReadQuoted(std::string_view text, std::string_view sign, size_t& position)
{
    const size_t start = position;
    SkipWhile(text, position, [](char byte) { return byte != kQuote && byte != '\0'; });
    const std::string_view content = text.substr(start, position - start);
    // Without a closing quote, at the end of the text or at a null byte, there is no word.
    // Otherwise the increment steps over the quote.
    if (position == text.size() || text[position++] != kQuote)
        return {TokenKind::Error};
    return {TokenKind::Word, std::string(sign).append(content)};
}

// A value of another kind, such as End after a key with nothing behind it, stores nothing.
void Store(DMessage& message, const std::string& key, const Token& value)
{
    if (value.kind == TokenKind::Word)
        message.SetString(key, value.text);
    else if (value.kind == TokenKind::Integer)
        message.SetInt64(key, value.integer);
    else if (value.kind == TokenKind::Real)
        message.SetFloat(key, value.real);
}

} // namespace

std::string DMessage::ToMetaText() const
{
    std::string text;
    // The inline value is not in mItems, so the loop below would miss it. Its fields are all
    // written, whatever the kind.
    if (mSmall) {
        AppendLine(text, ".small.kind", LongToString(static_cast<int32_t>(mInline.kind)));
        AppendLine(text, ".small.name", Quoted(mInline.name));
        AppendLine(text, ".small.int32", LongToString(mInline.int32));
        AppendLine(text, ".small.int64", Int64ToString(mInline.int64));
        AppendLine(text, ".small.float", FloatToString(mInline.real));
        AppendLine(text, ".small.normal", FloatToString(mInline.normal));
        AppendLine(text, ".small.string", Quoted(mInline.text));
    }
    for (const auto& [key, item] : mItems)
        if (const auto value = ValueText(*item))
            AppendLine(text, key, *value);
    return text;
}

Token DMetaText::NextToken(std::string_view text, size_t& position)
{
    SkipWhile(text, position, IsSeparator);
    if (position >= text.size())
        return {TokenKind::End};

    const size_t start = position;
    // A sign counts as part of the number, word or quoted text after it: -"a" gives the word -a.
    if (IsSign(text[position]) && ++position == text.size())
        return {TokenKind::Error};
    const std::string_view sign = text.substr(start, position - start);

    const char first = text[position++];
    if (IsDigit(first))
        return ReadNumber(text, start, position);
    if (first == ':')
        return {TokenKind::Colon};
    if (first == kQuote)
        return ReadQuoted(text, sign, position);
    if (!IsWordStart(first))
        return {TokenKind::Error};
    SkipWhile(text, position, IsWordByte);
    return {TokenKind::Word, std::string(text.substr(start, position - start))};
}

void DMetaText::Parse(std::string_view text, DMessagePtr& message)
{
    size_t position = 0;
    while (message) {
        const Token key = NextToken(text, position);
        // Entries stored before this point stay in the message.
        if (key.kind == TokenKind::End || key.kind == TokenKind::Error)
            return;
        // This token is used up even if it is no colon: after a word key, gain x 5 stores 5 under
        // gain.
        const Token separator = NextToken(text, position);
        const Token value = NextToken(text, position);
        if (separator.kind == TokenKind::Colon || key.kind == TokenKind::Word)
            Store(*message, key.text, value);
        else
            message.reset();
    }
}

DMessagePtr DMetaText::Parse(std::string_view text, int32_t what)
{
    DMessagePtr message = MakeMessage(what);
    Parse(text, message);
    return message;
}

} // namespace marrowfen
