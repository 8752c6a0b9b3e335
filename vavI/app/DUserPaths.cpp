/*
 * Get looks the folder up in the preferences on each call and falls back on mDefaults when it no
 * longer exists; Set writes to the preferences alone. The map has no lock, so the defaults must be
 * set before other threads call.
 */
#include "app/DUserPaths.h"

#include "app/AppMessages.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"

namespace marrowfen {

void DUserPaths::InitDefaults()
{
    const std::pair<const char*, std::string> defaults[] = {
        {kPrefSongPath, GetSongsFolder()},
        {kPrefMixPath, DPath::DocumentsFolder()},
        {kPrefRexPath, DPath::DocumentsFolder()},
        {kPrefRiffPath, GetRiffsFolder()},
    };
    // Caught inside the loop, so that one folder that cannot be made does not keep the later
    // defaults from being set.
    for (const auto& [key, folder] : defaults) {
        try {
            SetDefault(key, folder);
        } catch (const DException&) {
            DebugLog("APPLICATION %s USER PATH FAILED: %s \n", ToUpper(key), folder);
        }
    }
}

void DUserPaths::SetDefault(const std::string& key, const std::string& folder)
{
    mDefaults[key] = folder;
    if (!DPath::Exists(folder) && !DPath::CreateFolder(folder))
        throw DException("Unable to create default path: " + folder);
}

std::string DUserPaths::Get(const std::string& key) const
{
    const std::string stored = DPreferences::Instance()->GetUserSettings()->StringOr(key);
    return DPath::Exists(stored) ? stored : DefaultOf(key);
}

void DUserPaths::Set(const std::string& key, const std::string& folder) const
{
    // Stricter than the test in Get: the path of an existing file is replaced by the default here.
    DPreferences::Instance()->SetUserSettings(
        MakeMessage(kMsgData, {{key, IsDirectory(folder) ? folder : DefaultOf(key)}}));
}

std::string DUserPaths::DefaultOf(const std::string& key) const
{
    const auto entry = mDefaults.find(key);
    return entry == mDefaults.end() ? std::string() : entry->second;
}

} // namespace marrowfen
