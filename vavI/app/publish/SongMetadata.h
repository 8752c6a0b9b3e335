#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What is said about a published song. The request is the publishing options with the musician's answers added; the
// choices are the server's lists of licences and destinations.

namespace marrowfen {

struct DSongDetails;

/// Proposes the account as the artist and as this year's copyright holder.
void ProposeAccount(DMessage& options, const std::string& account);
/// Makes the options a request.
void AddSongDetails(DMessage& options, const std::string& account, const DSongDetails& details);

struct DSongOrigin {
    bool isFromMobileDevice = false;
    /// The name of the shared song, during a Jamlace session.
    std::optional<std::string> sessionSong = {};
};

/// The items of the call "file_meta".
DMessagePtr MakeSongMetadata(const DMessage& request, const DMessage& choices, const DSongOrigin& origin);

/// The tags and values for the Ogg file.
std::vector<std::pair<std::string, std::string>> MakeVorbisComments(const DMessage& request, const DMessage& choices);

} // namespace marrowfen
