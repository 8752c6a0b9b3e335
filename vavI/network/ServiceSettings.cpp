#include "network/ServiceSettings.h"

#include "foundation/DMessage.h"
#include "foundation/StringUtilities.h"

namespace marrowfen {

namespace {

constexpr int kWebPort = 80;
constexpr int kTrackerPort = 55000;
constexpr int kPublishingPort = 55001;

Endpoint CommunityEndpoint(const char* portKey, int defaultPort)
{
    const DMessagePtr settings = ReadServiceSettings();
    return {settings->StringOr("communityhost"), settings->Int32Or(portKey, defaultPort)};
}

} // namespace

std::string GetWebHostName()
{
    return ReadServiceSettings()->StringOr("hostname");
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

Credentials GuestAccount()
{
    const DMessagePtr settings = ReadServiceSettings();
    return {settings->StringOr("guestname"), settings->StringOr("guestpassword")};
}

} // namespace marrowfen
