#include "foundation/files/ContentFiles.h"

#include "foundation/DMessage.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>

namespace marrowfen {

namespace {

bool FindContent(const char* searchPath, const std::string& fileName, std::string& path)
{
    // The name comes from a song file or a peer.
    path = IsPathComponent(fileName) ? DSearchPath::Get(searchPath)->Find(DPath::EscapePattern(fileName)) : "";
    return !IsRemotePath(path) && DPath::Exists(path);
}

} // namespace

void RegisterContentSearchPaths()
{
    DSearchPath* drumSessions = DSearchPath::Get(kSearchPathDrumSessions);
    drumSessions->AddFolder(GetResourceDrumFolder());
    drumSessions->AddFolder(GetDrumSessionFolder());
    if (const std::string machineWide = MakerSupportFolderPath() + "drummers/"; DPath::Exists(machineWide))
        drumSessions->AddFolder(machineWide);

    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(GetResourcesFolder() + "metronomes.dat?");
}

bool ListMetronomeParts(std::vector<std::string>& names)
{
    std::vector<std::string> files;
    DSearchPath::Get(kSearchPathMetronomes)->FindAll("*.pdp", files);
    const size_t countBefore = names.size();
    for (const std::string& file : files)
        if (std::string name = BaseNameOf(file); !name.empty())
            names.push_back(std::move(name));
    return names.size() > countBefore;
}

bool FindMetronomeFile(const std::string& name, std::string& path)
{
    return FindContent(kSearchPathMetronomes, name + ".pdp", path);
}

bool FindDrumSessionFile(const std::string& name, std::string& path)
{
    return FindContent(kSearchPathDrumSessions, name + ".mrd", path);
}

std::string GetDrumSessionName(const std::string& path)
{
    if (!DPath::Exists(path))
        return {};
    const std::string description = path + "?drum.meta";
    const std::string baseName = BaseNameOf(path);
    if (!DPath::Exists(description))
        return baseName;
    // The name becomes the installed file's, which is neither hidden nor longer than a file name may be.
    const std::string given = ReadMessageFile(description)->StringOr("name", baseName);
    std::string name = ToPathComponent(FirstBytes(given, kLongestName - std::string_view(".mrd").size()));
    const size_t dots = std::min(name.find_first_not_of('.'), name.size());
    std::fill_n(name.begin(), dots, '_');
    return name;
}

bool IsDrumSessionFile(const std::string& path)
{
    const auto archive = ArchiveCache::Open(path);
    return archive && !archive->FindMatches("*.pdp").empty();
}

} // namespace marrowfen
