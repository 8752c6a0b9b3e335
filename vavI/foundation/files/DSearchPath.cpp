/*
 * Looks patterns up in named lists of folders, which a registry keeps for the whole process. One
 * mutex guards the registry and each list has its own. Searches work on a copy of the list, so no
 * lock is held during the globbing.
 */
#include "foundation/files/DSearchPath.h"

#include "foundation/files/DPath.h"

#include <map>

namespace marrowfen {

namespace {

std::mutex sRegistryMutex;
std::map<std::string, DSearchPath> sRegistry;

} // namespace

DSearchPath* DSearchPath::Get(const std::string& name)
{
    const std::lock_guard lock(sRegistryMutex);
    // A map's elements do not move when others are added, so the pointer stays valid until the
    // registry is cleared.
    return &sRegistry[name];
}

void DSearchPath::DeleteAll()
{
    const std::lock_guard lock(sRegistryMutex);
    sRegistry.clear();
}

void DSearchPath::AddFolder(const std::string& folder)
{
    const std::lock_guard lock(mMutex);
    mFolders.push_back(folder);
}

std::string DSearchPath::Find(const std::string& pattern) const
{
    for (const std::string& folder : Folders()) {
        std::vector<std::string> matches;
        if (!folder.empty())
            DPath::Glob(folder + pattern, matches);
        if (!matches.empty())
            return matches.front();
    }
    return {};
}

int DSearchPath::FindAll(const std::string& pattern, std::vector<std::string>& paths) const
{
    const std::vector<std::string> folders = Folders();
    for (const std::string& folder : folders) {
        // A list of its own, since globbing an archive sorts all of the list and would mix the folders.
        std::vector<std::string> matches;
        DPath::Glob(folder + pattern, matches);
        paths.insert(paths.end(), matches.begin(), matches.end());
    }
    // This counts the folders searched, not the matches, so it can be above zero with nothing
    // found.
    return static_cast<int>(folders.size());
}

std::vector<std::string> DSearchPath::Folders() const
{
    const std::lock_guard lock(mMutex);
    return mFolders;
}

} // namespace marrowfen
