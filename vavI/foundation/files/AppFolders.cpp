#include "foundation/files/AppFolders.h"

#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/UUID.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"

#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace marrowfen {

namespace {

constexpr size_t kOldLogsKept = 31;
constexpr char kDrumFolderName[] = "Stickwells";
constexpr char kUnindexedFolder[] = ".noindex/";

// Recursive, because each of the three folders may fall back on another.
std::recursive_mutex sMutex;
std::string sSupportFolder;
std::string sDrumSessionFolder;
std::string sTempFolder;

std::string Created(const std::string& folder)
{
    DPath::CreateFolder(folder);
    return folder;
}

bool IsUsable(const std::string& folder)
{
    return DPath::CreateFolder(folder) && IsFolderWritable(folder);
}

bool IsInside(const std::string& folder, const std::string& parent)
{
    const auto resolved = [](const std::string& path) {
        std::error_code error;
        const std::string real = std::filesystem::weakly_canonical(path, error);
        return WithTrailingSlash(error ? path : real);
    };
    return resolved(folder).starts_with(resolved(parent));
}

/// The existing folder that a preference names, or "".
std::string FolderFromPreference(const char* key)
{
    DPreferences* preferences = DPreferences::Instance();
    if (!preferences)
        return {};
    try {
        const std::string folder = DPath::NativeFilePath(preferences->GetUserSettings()->StringOr(key));
        return folder.size() > 1 && DPath::Exists(folder) ? WithTrailingSlash(folder) : std::string();
    } catch (const DException& error) {
        DException::Log(error);
        return {};
    }
}

bool StoreTempPath(const std::string& folder)
{
    DPreferences* preferences = DPreferences::Instance();
    if (preferences)
        preferences->SetUserSettings(MakeMessage(kMsgReadState, {{kPrefTempPath, folder}}));
    return preferences != nullptr;
}

/// Unsaved takes lie in the temp folder, so it is the user's alone.
bool PrepareTempFolder(const std::string& folder)
{
    if (!IsUsable(folder))
        return false;
    chmod(folder.c_str(), S_IRWXU);
    return true;
}

std::string RememberTempFolder(const std::string& folder)
{
    DebugLog("APPLICATION TEMP PATH %s\n", folder);
    return sTempFolder = folder;
}

std::string ChooseDefaultTempFolder()
{
    const std::string items = GetSupportFolder() + "TemporaryItems/";
    const std::string folder = DPath::CreateFolder(items) ? items + kUnindexedFolder : items;
    if (PrepareTempFolder(folder))
        return RememberTempFolder(folder);

    ResetTempPath();
    DebugLog("APPLICATION TEMP PATH %s CANNOT WRITE AT LOCATION\n", folder);
    return RememberTempFolder(DPath::TemporaryFolder());
}

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    return {text, std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local)};
}

} // namespace

std::string GetSupportFolder()
{
    const std::lock_guard lock(sMutex);
    if (!sSupportFolder.empty())
        return Created(sSupportFolder);

    const std::string folder = DPath::DocumentsFolder() + kMakerName + '/';
    if (DPath::Exists(folder))
        return folder;
    if (!DPath::CreateFolder(folder))
        return sSupportFolder = DPath::DocumentsFolder();

    sSupportFolder = folder;
    const std::string drumSessions = GetDrumSessionFolder();
    DPath::MakeSymbolicLink(drumSessions, folder, GetFolderName(drumSessions));
    return folder;
}

std::string GetLogsFolder()
{
    return Created(GetSupportFolder() + "Logs/");
}

std::string GetEffectPresetsFolder()
{
    return Created(GetSupportFolder() + "EffectPresets/");
}

std::string GetFactoryEffectPresetsFolder()
{
    return GetResourcesFolder() + "main.dat?presets/effects/";
}

std::string GetFactoryBackupPresetsFolder()
{
    return GetResourcesFolder() + "main.dat?presets/backups/";
}

std::string GetExportPresetsFolder()
{
    return Created(GetEffectPresetsFolder() + "Export/");
}

std::string GetProductFolder()
{
    return Created(GetSupportFolder() + kProductName + '/');
}

std::string GetBackupPresetsFolder()
{
    return Created(GetProductFolder() + "BackupPresets/");
}

std::string GetRiffsFolder()
{
    return Created(GetProductFolder() + "Riffs/");
}

std::string GetSongsFolder()
{
    return Created(GetProductFolder() + "Songs/");
}

std::string GetResourcesFolder()
{
    return DPath::ResourcesFolder();
}

std::string GetResourceDrumFolder()
{
    return GetResourcesFolder() + "drummers/";
}

std::string MakerSupportFolderPath()
{
    return DPath::ApplicationSupportFolder() + kMakerName + '/';
}

std::string CreateDatedLogFile(const std::string& baseName)
{
    const std::string folder = GetLogsFolder();
    std::vector<std::string> logs;
    DPath::Glob(folder + "*.log", logs);
    for (size_t index = 0; index + kOldLogsKept < logs.size(); ++index)
        DPath::Delete(logs[index]);

    const std::string path = folder + baseName + '-' + LocalTimeStamp() + ".log";
    CreateEmptyFile(path);
    return path;
}

std::string CreateExportPresetFile(const std::string& fileName, const std::string& subFolder)
{
    const std::string path =
        Created(GetExportPresetsFolder() + ToPathComponent(subFolder) + '/') + ToPathComponent(fileName);
    CreateEmptyFile(path);
    return path;
}

std::string ReadDrumFolderPreference(bool& found)
{
    const std::lock_guard lock(sMutex);
    found = false;
    if (!DPreferences::Instance())
        return kNoSuchPath;
    if (sDrumSessionFolder.empty()) {
        const std::string folder = FolderFromPreference(kPrefStickwellPath);
        if (!Contains(folder, kDrumFolderName) || !IsFolderWritable(folder))
            return kNoSuchPath;
        sDrumSessionFolder = folder;
    }
    found = true;
    return Created(sDrumSessionFolder);
}

std::string GetDrumSessionFolder()
{
    const std::lock_guard lock(sMutex);
    if (!sDrumSessionFolder.empty())
        return Created(sDrumSessionFolder);

    bool found = false;
    if (std::string preferred = ReadDrumFolderPreference(found); found)
        return preferred;

    const std::string folder = DPath::SharedMakerFolder() + kDrumFolderName + '/';
    if (!DPath::CreateFolder(folder))
        return sDrumSessionFolder = GetTempFolder();
    DPath::CopySharedPermissions(folder);
    return sDrumSessionFolder = folder;
}

std::string ReadTempPathPreference(bool& found)
{
    const std::lock_guard lock(sMutex);
    found = !sTempFolder.empty();
    if (found)
        return Created(sTempFolder);

    std::string folder = FolderFromPreference(kPrefTempPath);
    if (folder.empty())
        return kNoSuchPath;
    if (!Contains(folder, kTempDataFolderName)) {
        folder = folder + kTempDataFolderName + '/';
        if (DPath::CreateFolder(folder))
            StoreTempPath(folder);
    }
    folder += kUnindexedFolder;
    found = PrepareTempFolder(folder);
    return found ? RememberTempFolder(folder) : kNoSuchPath;
}

std::string GetTempFolder()
{
    const std::lock_guard lock(sMutex);
    if (!sTempFolder.empty())
        return PrepareTempFolder(sTempFolder) ? sTempFolder : ChooseDefaultTempFolder();

    bool found = false;
    const std::string preferred = ReadTempPathPreference(found);
    return found ? preferred : ChooseDefaultTempFolder();
}

bool SetTempFolderPreference(const std::string& chosenFolder, bool& wasReset)
{
    const std::string base = TempPathBaseOf(DPath::NativeFilePath(chosenFolder));
    wasReset = IsInside(base, GetSupportFolder());
    if (wasReset) {
        ResetTempPath();
        return false;
    }
    if (base.size() < 2 || IsInside(base, DPath::SharedMakerFolder()) || Contains(base, kTempDataFolderName) ||
        !IsFolderWritable(base))
        return false;

    const std::string folder = base + kTempDataFolderName + '/';
    return PrepareTempFolder(folder + kUnindexedFolder) && StoreTempPath(folder);
}

void ResetTempPath()
{
    if (!StoreTempPath(""))
        DebugLog("ERROR CANNOT RESET TEMP DIRECTORY\n");
}

std::string GetTemporaryFilesFolder()
{
    return Created(GetTempFolder() + "com.fretgrove.caches.svd");
}

std::string NewTemporaryPath()
{
    return GetTemporaryFilesFolder() + "/.com.fretgrove.temporary." + CreateUUIDString();
}

bool IsFolderWritable(const std::string& folder)
{
    const std::string probe = WithTrailingSlash(folder) + CreateUUIDString();
    if (folder.empty() || !CreateEmptyFile(probe))
        return false;
    DPath::Delete(probe);
    return true;
}

void ForgetRememberedFolders()
{
    const std::lock_guard lock(sMutex);
    sSupportFolder.clear();
    sDrumSessionFolder.clear();
    sTempFolder.clear();
}

} // namespace marrowfen
