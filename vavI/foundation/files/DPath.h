#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The file system. Any thread may call these, and all but Glob report failure through their result.
///
/// A path is plain, remote, or an archive path: a zip file, "?" and the name of an entry (see PathNames.h).
/// Every folder that is returned ends with "/".
namespace marrowfen::DPath {

/// Appends the matches in byte order, folders with a trailing "/". Only the last component is a pattern ("*" and
/// "[...]"); the folders before it are taken literally, but for a leading "~". "*" passes over hidden files.
/// An archive pattern lists the entries at its own depth, and then sorts the whole list.
void Glob(const std::string& pattern, std::vector<std::string>& paths);
/// Turns a name into a pattern that matches only that name.
std::string EscapePattern(const std::string& name);

/// For a remote path this may wait for the download.
bool Exists(const std::string& path);
bool IsFile(const std::string& path);

/// Makes missing parents too. True when the folder is there afterwards.
bool CreateFolder(const std::string& path);
/// Deletes a file, a link, or a folder with all it holds; true when everything went.
/// A file that this process has open stays (see DOpenFile), and so do the folders around it.
bool Delete(const std::string& path);
/// Copies a file, replacing the destination in one step, or into it when it is a folder.
bool Copy(const std::string& source, const std::string& destination);
bool MakeSymbolicLink(const std::string& target, const std::string& folder, const std::string& name);
/// Gives a path the access permissions of the shared maker folder.
bool CopySharedPermissions(const std::string& path);

/// The bytes that can still be written to the volume that holds the path, or that will hold it once its missing
/// folders are made; 2 MiB when it cannot be asked.
int64_t FreeSpace(const std::string& path = "/");

/// The path as the platform and the zip library want it, which here is as it stands.
std::string NativePath(const std::string& path);
std::string NativeFilePath(const std::string& path);

std::string ExecutablePath();
std::string ApplicationFolder();
std::string ApplicationFileName();
/// ../Resources/ from the executable's folder in a build, ../share/fretgrove/ once installed.
std::string ResourcesFolder();

/// The path of a new, empty file among the temporary files.
std::string NewTemporaryFile();

/// Private to the user, and kept over a reboot. The application works in GetTempFolder, which falls back on this.
std::string TemporaryFolder();
/// HOME, or the user's entry in the password database. It ends with "/".
std::string HomeFolder();
std::string DesktopFolder();
std::string DocumentsFolder();
std::string MusicFolder();
/// Where content is installed for all users of the machine.
std::string ApplicationSupportFolder();
/// What the maker's products share, under XDG_DATA_HOME.
std::string SharedMakerFolder();
std::string VSTSettingsFolder();
/// XDG_CONFIG_HOME. It is not created.
std::string PreferencesFolder();

} // namespace marrowfen::DPath
