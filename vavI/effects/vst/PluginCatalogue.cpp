#include "effects/vst/PluginCatalogue.h"

#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr size_t kMostPlugins = 400;
constexpr char kDisplayNamesFile[] = "macvstamps.dat";

std::string ConfiguredFolder()
{
    DPreferences* preferences = DPreferences::Instance();
    return preferences ? preferences->GetUserSettings()->StringOr(kPrefPluginsPath, kDefaultPluginFolder)
                       : kDefaultPluginFolder;
}

std::vector<std::string> ListPlugins(const std::string& folder)
{
    std::vector<std::string> paths;
    if (!IsDirectory(folder))
        return paths;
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
    paths.resize(std::min(paths.size(), kMostPlugins));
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
        entries.push_back({path, names->StringOr(file, "other." + file.substr(0, file.rfind('.')))});
    }
    return entries;
}

} // namespace

PluginCatalogue PluginCatalogue::Scan()
{
    DebugLog("VST EFFECT BAY: find plug-ins\n");
    PluginCatalogue catalogue{kDefaultPluginFolder, {}};
    try {
        catalogue.folder = ConfiguredFolder();
        DebugLog("VST EFFECT BAY: VSTPluginsPath = %s\n", catalogue.folder);
        const std::vector<std::string> paths = ListPlugins(catalogue.folder);
        if (paths.empty())
            return catalogue;
        if (DPreferences* preferences = DPreferences::Instance())
            preferences->SetUserSettings(MakeMessage(kMsgData, {{kPrefPluginsPath, catalogue.folder}}));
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
    return found == entries.end() ? nullptr : &*found;
}

} // namespace marrowfen
