#include "foundation/UserAccount.h"

#include "foundation/PercentEncoding.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"

#include <pwd.h>
#include <unistd.h>

namespace marrowfen {

namespace {

constexpr std::string_view kIconQueries[] = {"slug=&action=user.icon&data=", "user="};

std::string LoginName()
{
    passwd entry{};
    passwd* found = nullptr;
    char texts[4096];
    getpwuid_r(getuid(), &entry, texts, sizeof texts, &found);
    return found ? found->pw_name : "musician";
}

} // namespace

DMessagePtr ReadServiceSettings()
{
    const std::string path = ServiceSettingsPath();
    return DPath::IsFile(path) ? ReadMessageFile(path) : MakeMessage();
}

std::string ServiceSettingsPath()
{
    return GetSupportFolder() + "mrf_dev_config.nfo";
}

std::string AccountName()
{
    const std::string name = ReadServiceSettings()->StringOr("accountname");
    return name.empty() ? LoginName() : name;
}

std::optional<std::string> UserIconOwner(std::string_view icon)
{
    if (icon.starts_with(kUserIconPrefix))
        return std::string(icon.substr(std::string_view(kUserIconPrefix).size()));

    const size_t mark = icon.find('?');
    if (!icon.starts_with("http://") || mark == icon.npos)
        return std::nullopt;
    const std::string_view query = icon.substr(mark + 1);
    for (const std::string_view start : kIconQueries)
        if (query.starts_with(start))
            return PercentDecode(query.substr(start.size()));
    return std::nullopt;
}

std::string UserNameFromIconReference(std::string_view icon)
{
    return UserIconOwner(icon).value_or(kUnknownUser);
}

std::string UserIconPathFromUrl(std::string_view icon)
{
    const auto owner = UserIconOwner(icon);
    return owner ? kUserIconPrefix + *owner : std::string(icon);
}

} // namespace marrowfen
