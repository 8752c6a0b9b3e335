#pragma once

#include <string>

// Where the application keeps its files. A folder ends with "/" and is created when missing, unless its comment says
// otherwise. Nothing here throws, and any thread may call it.

namespace marrowfen {

inline constexpr char kMakerName[] = "Marrowfen";
inline constexpr char kProductName[] = "Fretgrove";
inline constexpr char kTempDataFolderName[] = "FretgroveTempData";

inline constexpr char kPrefTempPath[] = "TempPath";
inline constexpr char kPrefStickwellPath[] = "StickwellPath";

/// Stands for a folder that cannot be found.
inline constexpr char kNoSuchPath[] = "error.NotSuchPath";

/// Marrowfen/ in the user's documents, or the documents folder itself when that cannot be made.
std::string GetSupportFolder();
std::string GetLogsFolder();
std::string GetEffectPresetsFolder();
std::string GetExportPresetsFolder();
std::string GetProductFolder();
std::string GetBackupPresetsFolder();
std::string GetRiffsFolder();
std::string GetSongsFolder();

/// These three are not created.
std::string GetResourcesFolder();
std::string GetResourceDrumFolder();
std::string MakerSupportFolderPath();
/// These two lie inside the resource archive.
std::string GetFactoryEffectPresetsFolder();
std::string GetFactoryBackupPresetsFolder();

/// Prunes the oldest logs, and returns the path of a new, empty one.
std::string CreateDatedLogFile(const std::string& baseName);
/// Returns the path of a new, empty file in a folder of the export presets. Each name is one path component.
std::string CreateExportPresetFile(const std::string& fileName, const std::string& subFolder);

/// Where drum sessions are installed.
std::string GetDrumSessionFolder();
/// The usable folder that the preference names, or kNoSuchPath.
std::string ReadDrumFolderPreference(bool& found);

/// Where songs are worked on and recovered from; the user knows it as the record path. It is chosen on first use
/// and then stays, so create the preferences before that.
std::string GetTempFolder();
/// The usable folder that the preference names, or kNoSuchPath.
std::string ReadTempPathPreference(bool& found);
/// Stores a record path for the next launch. A folder inside the support folder means the default: the result is
/// then false and `wasReset` true.
bool SetTempFolderPreference(const std::string& chosenFolder, bool& wasReset);
void ResetTempPath();

/// Has no trailing "/".
std::string GetTemporaryFilesFolder();
/// A fresh name among the temporary files. Nothing is created there.
std::string NewTemporaryPath();

bool IsFolderWritable(const std::string& folder);

/// Has the support, drum-session and temp folders chosen anew, as at a launch.
void ForgetRememberedFolders();

} // namespace marrowfen
