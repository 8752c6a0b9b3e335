#pragma once

#include <string>
#include <vector>

namespace marrowfen {

inline constexpr char kPrefPluginsPath[] = "VstPluginsPath";
inline constexpr char kDefaultPluginFolder[] = "/usr/lib/vst";

/// The plug-ins in the folders where they are looked for, and below them: ".so" files and ".vst" folders.
struct PluginCatalogue {
    struct Entry {
        std::string path;
        std::string displayName;
    };

    /// The folder that the preferences name first; then, as Linux hosts look by convention, the folders in VST_PATH and
    /// LXVST_PATH, ~/.vst, ~/.lxvst, and the system's two. Those that do not exist are left out.
    static std::vector<std::string> SearchFolders();

    /// Lists the plug-ins of the search folders, loading nothing. A name found again in a later folder is left out, as
    /// it could not be told apart. After an error there are no entries.
    static PluginCatalogue Scan();

    /// Null when no entry has that name.
    const Entry* Find(const std::string& displayName) const;

    /// The one that the preferences name, where the user starts to choose another.
    std::string folder;
    std::vector<Entry> entries;
};

} // namespace marrowfen
