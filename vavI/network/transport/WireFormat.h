#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>
#include <string_view>

// How messages and file data travel; docs/network.md describes it for those who write a server.

namespace marrowfen {

struct Frame {
    DMessagePtr message;
    std::string data;
};

/// Meta text of a message's numbers and strings, with keys and strings escaped so that any bytes survive.
/// The result can itself be a string item of another message.
std::string EncodeItems(const DMessage& message);
/// Null when the text is malformed.
DMessagePtr DecodeItems(std::string_view text, int32_t what = kMsgData);

/// Throws when the frame would be larger than a peer accepts.
std::string EncodeFrame(const DMessage& message, std::string_view data = {});

/// Takes the first frame off the bytes received so far; nothing while it is incomplete.
/// Throws a DException when the bytes cannot become a frame.
std::optional<Frame> TakeFrame(std::string& received);

} // namespace marrowfen
