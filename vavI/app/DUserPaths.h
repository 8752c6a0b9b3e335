#pragma once

#include <map>
#include <string>

namespace marrowfen {

/// The folders in which the file dialogs start: the one last used for each purpose, or else a default.
/// Once the defaults are set, any thread may use it.
class DUserPaths {
public:
    /// Sets and creates the default of every purpose that has one. A folder that cannot be made is logged.
    void InitDefaults();
    /// Throws when the folder is missing and cannot be made; it is the default all the same.
    void SetDefault(const std::string& key, const std::string& folder);

    /// Empty when the stored folder is gone and the key has no default.
    std::string Get(const std::string& key) const;
    /// Stores the folder in the preferences; anything that is not a folder stores the default.
    void Set(const std::string& key, const std::string& folder) const;

private:
    std::string DefaultOf(const std::string& key) const;

    std::map<std::string, std::string> mDefaults;
};

} // namespace marrowfen
