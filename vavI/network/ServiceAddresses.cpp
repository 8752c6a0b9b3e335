#include "network/ServiceAddresses.h"

#include "foundation/PercentEncoding.h"
#include "foundation/StringUtilities.h"
#include "network/ServiceSettings.h"

namespace marrowfen {

namespace {

constexpr char kWebScheme[] = "http://";
constexpr char kGuidePath[] = "/guide/index.php";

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

std::string UserIconUrlFromReference(std::string_view icon)
{
    const auto owner = UserIconOwner(icon);
    return owner ? UserIconUrl(*owner) : std::string(icon);
}

std::string EncodeUrlValue(std::string_view text)
{
    return PercentEncode(text, IsReservedInUrl);
}

} // namespace marrowfen
