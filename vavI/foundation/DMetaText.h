#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DMessage.h"

namespace marrowfen {

/// The text form of a message, in files and on the network: a line for each float, 64-bit integer and string item.
///
///     ".app.lb.mlyr.gain.gain":0.500000
///     ".app.lb.rs.looptp.mode":"Play"
///
/// There are no escapes: a double quote is written as two apostrophes, and stays that way.
class DMetaText {
public:
    enum class TokenKind : int32_t { Word = 0, Integer = 1, Real = 2, Colon = 3, End = 4, Error = 5 };

    struct Token {
        TokenKind kind = TokenKind::End;
        std::string text;
        int64_t integer = 0;
        float real = 0;
    };

    static std::string Format(const DMessagePtr& message) { return message->ToMetaText(); }

    /// Adds the text's entries to the message. Parsing is lenient, and stops quietly at what cannot begin a key; only
    /// a key that is no word and has no colon is malformed, and resets the pointer.
    static void Parse(std::string_view text, DMessagePtr& message);

    /// A new message, or null when the text is malformed.
    static DMessagePtr Parse(std::string_view text, int32_t what = kMsgData);

    /// Reads the token at the position and moves past it.
    static Token NextToken(std::string_view text, size_t& position);
};

} // namespace marrowfen
