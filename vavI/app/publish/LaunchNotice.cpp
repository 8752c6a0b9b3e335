/*
 * Builds the address of the launch query and reads the service's answer to it. An empty address
 * from LaunchNoticeUrl can go straight to FetchLaunchNotice, which then contacts nobody.
 */
#include "app/publish/LaunchNotice.h"

#include "app/AppMessages.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/FileHelpers.h"
#include "network/ServiceAddresses.h"
#include "network/http/DHTTPStream.h"

namespace marrowfen {

// Values are encoded because a name may hold spaces or "&". The service address must have no query
// of its own, as the "?" is added here.
std::string LaunchNoticeUrl(const std::string& product, const std::string& build, const DMessage& userSettings,
                            bool hasLeftovers)
{
    std::string url = LaunchServiceUrl();
    if (url.empty())
        return url;

    // The service knows the desktop program by this "os".
    url += "?username=" + EncodeUrlValue(AccountName()) + "&version=" + EncodeUrlValue(build) +
           "&title=" + EncodeUrlValue(product) + "&os=macos";
    if (const auto device = userSettings.FindString(kPrefDeviceName))
        url += "&device=" + EncodeUrlValue(*device);
    // The presence of the preference counts, whatever its value.
    if (userSettings.Has(kPrefOwnsMobileDevice))
        url += "&iosdevice=true";
    if (hasLeftovers)
        url += "&rcs=true";
    return url;
}

std::optional<DLaunchNotice> FetchLaunchNotice(const std::string& url)
{
    if (url.empty())
        return std::nullopt;
    // Not through the cache, which would repeat one notice for ever.
    DHTTPStream stream(url, kNoticeLimits, DHTTPStream::Caching::Direct);
    const DMessagePtr answer = ReadMessageFromStream(stream);

    const std::string address = answer->StringOr("url");
    const std::string lowered = ToLower(address);
    if (stream.Failed() || !(lowered.starts_with("http://") || lowered.starts_with("https://")))
        return std::nullopt;
    return DLaunchNotice{answer->StringOr("title", address), answer->StringOr("message"), address};
}

} // namespace marrowfen
