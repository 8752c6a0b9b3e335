#include "network/ServiceSettings.h"

#include "foundation/DMessage.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"

#include <pwd.h>
#include <unistd.h>

namespace marrowfen {

namespace {

constexpr int kWebPort = 80;
constexpr int kTrackerPort = 55000;
constexpr int kPublishingPort = 55001;

DMessagePtr ReadSettings()
{
    const std::string path = ServiceSettingsPath();
    return DPath::IsFile(path) ? ReadMessageFile(path) : MakeMessage();
}

Endpoint CommunityEndpoint(const char* portKey, int defaultPort)
{
    const DMessagePtr settings = ReadSettings();
    return {settings->StringOr("communityhost"), settings->Int32Or(portKey, defaultPort)};
}

std::string LoginName()
{
    passwd entry{};
    passwd* found = nullptr;
    char texts[4096];
    getpwuid_r(getuid(), &entry, texts, sizeof texts, &found);
    return found ? found->pw_name : "musician";
}

} // namespace

std::string ServiceSettingsPath()
{
    return GetSupportFolder() + "mrf_dev_config.nfo";
}

std::string GetWebHostName()
{
    return ReadSettings()->StringOr("hostname");
}

Endpoint WebEndpoint()
{
    const DStringList pieces = Split(GetWebHostName(), ':');
    return {pieces.front(), pieces.size() > 1 ? static_cast<int>(ParseInt64(pieces[1]).value_or(0)) : kWebPort};
}

Endpoint PublishingEndpoint()
{
    return CommunityEndpoint("songbeamerport", kPublishingPort);
}

Endpoint TrackerEndpoint()
{
    return CommunityEndpoint("trackerport", kTrackerPort);
}

std::string AccountName()
{
    const std::string name = ReadSettings()->StringOr("accountname");
    return name.empty() ? LoginName() : name;
}

Credentials GuestAccount()
{
    const DMessagePtr settings = ReadSettings();
    return {settings->StringOr("guestname"), settings->StringOr("guestpassword")};
}

} // namespace marrowfen
