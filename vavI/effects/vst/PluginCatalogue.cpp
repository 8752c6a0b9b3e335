/*
 * Finds plug-ins on disk and gives them display names without loading them. Scan takes the folders
 * from SearchFolders, lists the plug-ins in each and has NamePlugins turn the paths into entries.
 * The folder order is kept throughout, so it decides which plug-in wins when two have the same
 * display name.
 */
#include "effects/vst/PluginCatalogue.h"

#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <cstdlib>

namespace marrowfen {

namespace {

constexpr size_t kMostPlugins = 400;
constexpr char kDisplayNamesFile[] = "macvstamps.dat";
constexpr const char* kPathVariables[] = {"VST_PATH", "LXVST_PATH"};
constexpr const char* kHomeFolders[] = {".vst", ".lxvst"};
constexpr const char* kSystemFolders[] = {kDefaultPluginFolder, "/usr/lib/lxvst"};

std::string ConfiguredFolder()
{
    DPreferences* preferences = DPreferences::Instance();
    return preferences ? preferences->GetUserSettings()->StringOr(kPrefPluginsPath, kDefaultPluginFolder)
                       : kDefaultPluginFolder;
}

// Trailing slashes are removed before sorting, so a path listed both with and without one counts
// as the same. std::unique only drops neighbours and therefore needs the sorted list.
std::vector<std::string> ListPlugins(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* pattern : {"*.so", "*.vst"}) {
        std::vector<std::string> found;
        ListFilesRecursive(WithTrailingSlash(folder) + pattern, found);
        paths.insert(paths.end(), found.begin(), found.end());
    }
    for (std::string& path : paths)
        if (path.ends_with('/'))
            path.pop_back();
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<PluginCatalogue::Entry> NamePlugins(const std::vector<std::string>& paths)
{
    DebugLog("VST EFFECT BAY: Loading macvstamps.dat\n");
    const std::string namesPath = GetResourcesFolder() + kDisplayNamesFile;
    const DMessagePtr names = DPath::Exists(namesPath) ? ReadMessageFile(namesPath) : MakeMessage();

    std::vector<PluginCatalogue::Entry> entries;
    for (const std::string& path : paths) {
        const std::string file = FileNameOf(path);
        // The names file is asked first. Without an entry there, "Chorus.so" becomes
        // "other.Chorus", and a name without a dot is kept whole after the prefix.
        std::string name = names->StringOr(file, "other." + file.substr(0, file.rfind('.')));
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const PluginCatalogue::Entry& entry) { return entry.displayName == name; });
        if (!known)
            entries.push_back({path, std::move(name)});
        // The limit counts accepted entries; paths dropped as duplicates do not use it up.
        if (entries.size() == kMostPlugins)
            break;
    }
    return entries;
}

} // namespace

std::vector<std::string> PluginCatalogue::SearchFolders()
{
    DStringList candidates{ConfiguredFolder()};
    // A variable may hold several folders: "/a:/b" adds both, in that order.
    for (const char* variable : kPathVariables)
        if (const char* value = std::getenv(variable))
            Tokenize(value, ':', candidates);
    for (const char* folder : kHomeFolders)
        candidates.push_back(DPath::HomeFolder() + folder);
    candidates.insert(candidates.end(), std::begin(kSystemFolders), std::end(kSystemFolders));

    std::vector<std::string> folders;
    for (const std::string& candidate : candidates) {
        // Adding the slash first lets "/usr/lib/vst" and "/usr/lib/vst/" compare equal, so the
        // default folder is listed once although it can be both the configured and a system
        // folder.
        const std::string folder = WithTrailingSlash(candidate);
        if (IsDirectory(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

PluginCatalogue PluginCatalogue::Scan()
{
    DebugLog("VST EFFECT BAY: find plug-ins\n");
    // The default folder is filled in first, so the result has one even if reading the preferences
    // throws.
    PluginCatalogue catalogue{kDefaultPluginFolder, {}};
    try {
        catalogue.folder = ConfiguredFolder();
        DebugLog("VST EFFECT BAY: VSTPluginsPath = %s\n", catalogue.folder);
        std::vector<std::string> paths;
        for (const std::string& folder : SearchFolders()) {
            const std::vector<std::string> found = ListPlugins(folder);
            paths.insert(paths.end(), found.begin(), found.end());
        }
        if (paths.empty())
            return catalogue;
        // The folder is written to the preferences only after at least one plug-in was found in
        // the search folders.
        if (DPreferences* preferences = DPreferences::Instance())
            preferences->SetUserSettings(MakeMessage(kMsgData, {{kPrefPluginsPath, catalogue.folder}}));
        // The entries are assigned in one step, so an exception while naming leaves none instead
        // of a partial list.
        catalogue.entries = NamePlugins(paths);
    } catch (const std::exception&) {
        DebugLog("VST EFFECT BAY: Exception caught while scanning VST plugin folder\n");
    }
    return catalogue;
}

const PluginCatalogue::Entry* PluginCatalogue::Find(const std::string& displayName) const
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& entry) { return entry.displayName == displayName; });
    // The pointer leads into entries and is valid only while that vector is unchanged and the
    // catalogue exists.
    return found == entries.end() ? nullptr : &*found;
}

} // namespace marrowfen
