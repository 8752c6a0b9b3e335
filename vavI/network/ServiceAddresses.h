#pragma once

#include "foundation/UserAccount.h"

#include <string>
#include <string_view>

// The addresses of the web service. Each is empty while no web host is set.

namespace marrowfen {

std::string GetWebServerURL();
std::string GetDrumServerSearchURL();
std::string LaunchServiceUrl();

std::string StoreUrl();
std::string AmpStoreUrl();
std::string DrumStoreUrl();

std::string UserGuideUrl();
/// The guide's page on a topic from 1 to 11, and its first page for any other number.
std::string HelpTopicUrl(int topic);

std::string UserProfileUrl(std::string_view userName);
/// An empty name stands for the user's own account.
std::string UserIconUrl(std::string_view userName);

/// The address of a user's icon on our web host, whichever host the text names; any other text comes back as it is.
std::string UserIconUrlFromReference(std::string_view icon);

/// Percent-encodes everything but letters, digits and "-._~".
std::string EncodeUrlValue(std::string_view text);

} // namespace marrowfen
