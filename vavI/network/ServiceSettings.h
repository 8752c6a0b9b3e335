#pragma once

#include "foundation/UserAccount.h"

#include <string>

// No server is built in: each is a setting in the meta text file "mrf_dev_config.nfo" of the support folder.
// Any thread may call these.

namespace marrowfen {

struct Endpoint {
    /// Empty when the service is not set.
    std::string host;
    int port = 0;
};

struct Credentials {
    std::string userName;
    std::string password;
};

/// The web service's host, with ":" and a port if the setting has one. Empty when it is not set.
std::string GetWebHostName();
Endpoint WebEndpoint();
Endpoint PublishingEndpoint();
Endpoint TrackerEndpoint();

/// Fetches the publishing options before the user has logged in.
Credentials GuestAccount();

} // namespace marrowfen
