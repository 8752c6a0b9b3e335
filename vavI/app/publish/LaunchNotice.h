#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>

// The web service is asked once a launch whether it has something to tell the musician.

namespace marrowfen {

struct DLaunchNotice {
    std::string title;
    std::string text;
    /// Always an http or https address.
    std::string address;
};

/// Empty while no web host is set.
std::string LaunchNoticeUrl(const std::string& product, const std::string& build, const DMessage& userSettings,
                            bool hasLeftovers);

/// Waits for the service. Nothing when it cannot be reached, or names no web page.
std::optional<DLaunchNotice> FetchLaunchNotice(const std::string& url);

} // namespace marrowfen
