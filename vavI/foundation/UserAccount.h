#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>
#include <string_view>

// Who the musician is, and how a layer's icon names one. Any thread may call these.

namespace marrowfen {

inline constexpr char kUserIconPrefix[] = ".net.path.usericon.";
/// Stands where a user's name is not known.
inline constexpr char kUnknownUser[] = "none";

/// The meta text file that names the servers and the account. It is read afresh each time, and may be missing.
std::string ServiceSettingsPath();
DMessagePtr ReadServiceSettings();

/// The musician's name on layers and with the services: the setting, or else the name of the user's login.
std::string AccountName();

// An icon text is a file name, a reference (kUserIconPrefix and a user name) or the address of a user's icon.

/// Nothing for an icon that is not a user's.
std::optional<std::string> UserIconOwner(std::string_view icon);
/// kUnknownUser for an icon that is not a user's.
std::string UserNameFromIconReference(std::string_view icon);
/// The reference for a user's icon; any other text comes back as it is.
std::string UserIconPathFromUrl(std::string_view icon);

} // namespace marrowfen
