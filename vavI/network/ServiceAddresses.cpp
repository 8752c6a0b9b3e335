#include "network/ServiceAddresses.h"

#include "foundation/StringUtilities.h"
#include "network/PercentEncoding.h"
#include "network/ServiceSettings.h"

#include <optional>

namespace marrowfen {

namespace {

constexpr char kWebScheme[] = "http://";
constexpr char kGuidePath[] = "/guide/index.php";
constexpr std::string_view kIconQueries[] = {"slug=&action=user.icon&data=", "user="};

constexpr const char* kHelpTopics[] = {"",         "/start",   "/riffs", "/audio-setup", "/recording", "/layers",
                                       "/effects", "/backing", "/songs", "/mix-down",    "/jamlace",   "/jamlace"};

std::string WebAddress(const std::string& path)
{
    const std::string host = GetWebHostName();
    return host.empty() ? std::string() : kWebScheme + host + path;
}

std::string ServiceActionUrl(std::string_view action, std::string_view data)
{
    return WebAddress(Format("/appservice/?slug=&action=%s&data=%s", action, EncodeUrlValue(data)));
}

std::optional<std::string> IconOwner(std::string_view icon)
{
    if (icon.starts_with(kUserIconPrefix))
        return std::string(icon.substr(std::string_view(kUserIconPrefix).size()));

    const size_t mark = icon.find('?');
    if (!icon.starts_with(kWebScheme) || mark == icon.npos)
        return std::nullopt;
    const std::string_view query = icon.substr(mark + 1);
    for (const std::string_view start : kIconQueries)
        if (query.starts_with(start))
            return PercentDecode(query.substr(start.size()));
    return std::nullopt;
}

bool IsReservedInUrl(unsigned char byte)
{
    const bool isLetter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool isDigit = byte >= '0' && byte <= '9';
    return !isLetter && !isDigit && std::string_view("-._~").find(static_cast<char>(byte)) == std::string_view::npos;
}

} // namespace

std::string GetWebServerURL()
{
    return WebAddress("");
}

std::string GetDrumServerSearchURL()
{
    return WebAddress("/drumserver/search");
}

std::string LaunchServiceUrl()
{
    return WebAddress("/appservice/fretgrove/launch/");
}

std::string StoreUrl()
{
    return WebAddress("/store");
}

std::string AmpStoreUrl()
{
    return WebAddress("/store/amps");
}

std::string DrumStoreUrl()
{
    return WebAddress("/store/drummers");
}

std::string UserGuideUrl()
{
    return WebAddress(kGuidePath);
}

std::string HelpTopicUrl(int topic)
{
    const bool known = topic >= 0 && topic < std::ssize(kHelpTopics);
    return WebAddress(std::string(kGuidePath) + kHelpTopics[known ? topic : 0]);
}

std::string UserProfileUrl(std::string_view userName)
{
    return ServiceActionUrl("user.profile", userName);
}

std::string UserIconUrl(std::string_view userName)
{
    return ServiceActionUrl("user.icon", userName.empty() ? AccountName() : std::string(userName));
}

std::string UserNameFromIconReference(std::string_view icon)
{
    return IconOwner(icon).value_or("none");
}

std::string UserIconPathFromUrl(std::string_view icon)
{
    const auto owner = IconOwner(icon);
    return owner ? kUserIconPrefix + *owner : std::string(icon);
}

std::string UserIconUrlFromReference(std::string_view icon)
{
    const auto owner = IconOwner(icon);
    return owner ? UserIconUrl(*owner) : std::string(icon);
}

std::string EncodeUrlValue(std::string_view text)
{
    return PercentEncode(text, IsReservedInUrl);
}

} // namespace marrowfen
