/*
 * Turns a message and attached bytes into a frame for a byte stream, and takes frames off again. A
 * frame is a mark, a head line of three decimal numbers (what, text size, data size), the
 * message's escaped meta text and the raw data. EncodeFrame builds it whole; TakeFrame works on a
 * buffer that the caller keeps filling, and erases a frame only once all of it has arrived and its
 * text has been decoded. Both hold to the same size limits.
 */
#include "network/transport/WireFormat.h"

#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/StringUtilities.h"

#include <cerrno>
#include <charconv>

namespace marrowfen {

namespace {

constexpr char kFrameMark = '$';
// Counts the mark and the newline. The longest head without leading zeros takes 28 bytes: 1 + 10 +
// 1 + 7 + 1 + 7 + 1.
constexpr size_t kLongestHead = 40;
constexpr size_t kLargestText = 8 << 20;
constexpr size_t kLargestData = 1 << 20;

struct FrameHead {
    int32_t what;
    size_t textSize;
    size_t dataSize;
};

DException Garbled()
{
    return DException(EPROTO, "The server's answer makes no sense.");
}

std::string Escape(std::string_view text)
{
    return PercentEncode(text, [](unsigned char byte) { return byte == '"' || byte < ' ' || byte > '~'; });
}

/// Copies the numbers and strings, passing every key and string through a conversion.
DMessagePtr ConvertItems(const DMessage& message, std::string (*convert)(std::string_view))
{
    DMessagePtr converted = MakeMessage(message.What());
    // An item that is neither string nor float, and for which FindInt64 gives nothing, is left out
    // of the copy.
    for (const auto& [key, item] : message.Items()) {
        if (const auto* text = item->As<std::string>())
            converted->SetString(convert(key), convert(*text));
        else if (const auto* real = item->As<float>())
            converted->SetFloat(convert(key), *real);
        else if (const auto integer = message.FindInt64(key))
            converted->SetInt64(convert(key), *integer);
    }
    return converted;
}

uint32_t ParseField(const std::string& field, size_t largest)
{
    uint32_t value = 0;
    const char* end = field.data() + field.size();
    const std::from_chars_result result = std::from_chars(field.data(), end, value);
    // Refuses an empty field, a sign, trailing characters as in "12x", and a number too large for
    // uint32_t.
    if (result.ec != std::errc() || result.ptr != end || value > largest)
        throw Garbled();
    return value;
}

FrameHead ParseHead(std::string_view line)
{
    const DStringList fields = Split(line, ' ');
    if (fields.size() != 3)
        throw Garbled();
    return {static_cast<int32_t>(ParseField(fields[0], INT32_MAX)), ParseField(fields[1], kLargestText),
            ParseField(fields[2], kLargestData)};
}

} // namespace

std::string EncodeItems(const DMessage& message)
{
    // A small message keeps its value outside the items; its meta text brings it in among them.
    const DMessagePtr widened = message.IsSmall() ? DMetaText::Parse(message.ToMetaText()) : nullptr;
    return ConvertItems(widened ? *widened : message, Escape)->ToMetaText();
}

DMessagePtr DecodeItems(std::string_view text, int32_t what)
{
    const DMessagePtr escaped = DMetaText::Parse(text, what);
    return escaped ? ConvertItems(*escaped, PercentDecode) : nullptr;
}

std::string EncodeFrame(const DMessage& message, std::string_view data)
{
    const std::string text = EncodeItems(message);
    if (text.size() > kLargestText || data.size() > kLargestData)
        throw DException(EMSGSIZE, "The message is too large to send.");
    return (kFrameMark + Format("%d %d %d\n", message.What(), text.size(), data.size()) + text).append(data);
}

std::optional<Frame> TakeFrame(std::string& received)
{
    const size_t lineEnd = std::string_view(received).substr(0, kLongestHead).find('\n');
    const bool hasHead = lineEnd != std::string_view::npos;
    // An empty buffer is merely incomplete. A wrong first byte, or 40 bytes without a newline, is
    // refused at once, since waiting for more could not mend it.
    if ((!received.empty() && received.front() != kFrameMark) || (!hasHead && received.size() >= kLongestHead))
        throw Garbled();
    if (!hasHead)
        return std::nullopt;

    // With "$5 3 2\nabcde" lineEnd is 6, the head is "5 3 2", the text "abc" and the data "de"; 6
    // + 1 + 3 + 2 = 12 bytes are erased at the end.
    const FrameHead head = ParseHead(std::string_view(received).substr(1, lineEnd - 1));
    const std::string_view body = std::string_view(received).substr(lineEnd + 1);
    if (body.size() < head.textSize + head.dataSize)
        return std::nullopt;

    Frame frame{DecodeItems(body.substr(0, head.textSize), head.what),
                std::string(body.substr(head.textSize, head.dataSize))};
    // Thrown before the erase, so the bad frame is still at the front of the buffer.
    if (!frame.message)
        throw Garbled();
    received.erase(0, lineEnd + 1 + head.textSize + head.dataSize);
    return frame;
}

} // namespace marrowfen
