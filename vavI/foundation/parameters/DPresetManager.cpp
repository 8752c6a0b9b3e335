/*
 * Offers the preset files of two folders as the choices of a string parameter and reads the file
 * behind the picked name. RefreshChoices takes the names from a cache shared by all managers or
 * lists the folders, then hands them to SetChoices. LoadSelectedPreset goes the other way, from
 * the current value to a path.
 */
#include "foundation/parameters/DPresetManager.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace marrowfen {

namespace {

/// The last listing for each factory folder. Every layer has a preset manager, and they all offer the same names.
class PresetNameCache {
public:
    static PresetNameCache& Shared()
    {
        static PresetNameCache cache;
        return cache;
    }

    // Returns a copy, since another thread may replace the stored list once the lock is released.
    std::optional<DStringList> Find(const std::string& factoryFolder)
    {
        const std::lock_guard lock(mMutex);
        const auto found = mNames.find(factoryFolder);
        return found == mNames.end() ? std::nullopt : std::optional(found->second);
    }

    void Store(const std::string& factoryFolder, const DStringList& names)
    {
        const std::lock_guard lock(mMutex);
        mNames[factoryFolder] = names;
    }

private:
    std::mutex mMutex;
    std::map<std::string, DStringList> mNames;
};

// The value can come from a song file or a peer, so it must not lead out of the preset folders.
bool StaysInsideFolder(const std::string& relativePath)
{
    const DStringList components = Split(relativePath, '/');
    return std::all_of(components.begin(), components.end(), IsPathComponent);
}

} // namespace

DPresetManager::DPresetManager(std::string_view name, std::string extension, std::string userFolder,
                               std::string factoryFolder)
    : DControlStringNode(name, kNoPresetSelected),
      mExtension(std::move(extension)),
      mUserFolder(std::move(userFolder)),
      mFactoryFolder(std::move(factoryFolder))
{
}

void DPresetManager::GetChoices(std::vector<std::string>& choices)
{
    RefreshChoices(true);
    DControlStringNode::GetChoices(choices);
}

void DPresetManager::RefreshChoices(bool force)
{
    std::optional<DStringList> names = force ? std::nullopt : PresetNameCache::Shared().Find(mFactoryFolder);
    if (!names) {
        names.emplace();
        // The user's names come first, and a name found in both folders is listed twice.
        AppendPresetNames(mUserFolder, *names);
        AppendPresetNames(mFactoryFolder, *names);
        PresetNameCache::Shared().Store(mFactoryFolder, *names);
    }
    // SetChoices ignores an empty list, so when no preset is found the earlier choices stay.
    SetChoices(*names);
}

void DPresetManager::AppendPresetNames(const std::string& folder, std::vector<std::string>& names) const
{
    const std::string suffix = "." + mExtension;
    DStringList paths;
    ListFilesRecursive(folder + "*" + suffix, paths);
    for (const std::string& path : paths)
        if (path.size() >= folder.size() + suffix.size())
            names.push_back(path.substr(folder.size(), path.size() - folder.size() - suffix.size()));
}

DMessagePtr DPresetManager::LoadSelectedPreset() const
{
    const std::string fileName = GetValue() + "." + mExtension;
    // Tested before the disk is touched. A refused name ends in the same empty message as a
    // missing file.
    if (StaysInsideFolder(fileName))
        for (const std::string& folder : {mFactoryFolder, mUserFolder})
            if (DPath::IsFile(folder + fileName))
                return ReadMessageFile(folder + fileName);
    return MakeMessage();
}

} // namespace marrowfen
