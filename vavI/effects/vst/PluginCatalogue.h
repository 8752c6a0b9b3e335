#pragma once

#include <string>
#include <vector>

namespace marrowfen {

inline constexpr char kPrefPluginsPath[] = "VstPluginsPath";
inline constexpr char kDefaultPluginFolder[] = "/usr/lib/vst";

/// The plug-ins in a folder and below it: ".so" files and ".vst" folders.
struct PluginCatalogue {
    struct Entry {
        std::string path;
        std::string displayName;
    };

    /// Lists the folder that the preferences name, loading nothing. After an error there are no entries.
    static PluginCatalogue Scan();

    /// Null when no entry has that name.
    const Entry* Find(const std::string& displayName) const;

    std::string folder;
    std::vector<Entry> entries;
};

} // namespace marrowfen
