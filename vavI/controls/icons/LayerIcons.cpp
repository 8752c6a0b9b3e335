/*
 * Decides which picture an icon value may stand for, and loads it from the stock folder or through
 * the download cache.
 */
#include "controls/icons/LayerIcons.h"

#include "controls/DUrlBitmapCache.h"
#include "foundation/DException.h"
#include "foundation/UserAccount.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

std::string StockIconPath(const std::string& icon)
{
    const std::string folder = GetResourcesFolder() + "LayerIcons/";
    // A full path inside the folder and a bare file name are reduced to the same name, which must
    // then pass as a single path component.
    const std::string name = icon.starts_with(folder) ? icon.substr(folder.size()) : icon;
    return IsPathComponent(name) && DPath::IsFile(folder + name) ? folder + name : std::string();
}

bool IsUserIcon(const std::string& icon)
{
    return UserIconOwner(icon).has_value();
}

bool LoadIconOrWait(const std::string& icon, DBitmap& picture)
{
    if (IsUserIcon(icon))
        return DUrlBitmapCache::Instance().GetBitmap(icon, picture) == DUrlBitmapCache::Status::Pending;
    // The old picture goes first, so a failed load leaves an empty bitmap; the answer is then
    // false, and callers do not retry.
    picture.Reset();
    try {
        if (const std::string path = StockIconPath(icon); !path.empty())
            picture.Load(path);
    } catch (const DException& error) {
        DException::Log(error);
    }
    return false;
}

} // namespace marrowfen
