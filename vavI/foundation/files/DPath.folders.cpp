/*
 * Works out where the user's, the application's and the shared folders lie, from XDG variables
 * first and fixed places after them. The folders it returns end with a slash, so names can be
 * appended directly. Documents and music fall back on the desktop, the desktop on the temporary
 * folder, and that on a directory made under /tmp. The executable's path and that last directory
 * are settled once per process, while folders that come from the environment are looked up afresh
 * at each call.
 */
#include "foundation/files/DPath.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/FileHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen::DPath {

namespace {

/// The folder that an environment variable names, or "". XDG has a relative one ignored.
std::string FolderFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? WithTrailingSlash(value) : std::string();
}

// The parts are joined as they stand, so a default has no leading slash but a closing one: with
// HOME=/home/user, ".config/" gives /home/user/.config/.
std::string BaseFolder(const char* variable, const char* defaultInHome)
{
    const std::string folder = FolderFromEnvironment(variable);
    return folder.empty() ? HomeFolder() + defaultInHome : folder;
}

/// The desktop keeps the user's folders, under their translated names, in lines like XDG_MUSIC_DIR="$HOME/Musik".
std::string FolderFromUserDirs(const std::string& variable)
{
    constexpr std::string_view kHome = "$HOME/";
    const std::string opening = variable + "=\"";
    std::ifstream file(PreferencesFolder() + "user-dirs.dirs");
    std::string folder;
    for (std::string line; std::getline(file, line);) {
        line = Trim(line);
        // The size test drops a line that stops after its opening quote. That quote would pass for
        // the closing one too, and the length below would wrap round zero.
        if (!line.starts_with(opening) || !line.ends_with('"') || line.size() == opening.size())
            continue;
        // For XDG_MUSIC_DIR="$HOME/Musik" the opening takes 15 of 27 characters, which leaves 27 -
        // 15 - 1 = 11 for $HOME/Musik. The slash is added before the prefix test, so a bare $HOME
        // matches as well.
        const std::string value = WithTrailingSlash(line.substr(opening.size(), line.size() - opening.size() - 1));
        if (value.starts_with(kHome))
            folder = HomeFolder() + value.substr(kHome.size());
        else if (value.starts_with('/') && value.size() > 1)
            folder = value;
    }
    return folder;
}

std::string UserFolder(const char* variable, const char* defaultInHome)
{
    std::string folder = FolderFromEnvironment(variable);
    if (folder.empty())
        folder = FolderFromUserDirs(variable);
    return folder.empty() ? HomeFolder() + defaultInHome : folder;
}

// DesktopFolder must not come through here itself, or a folder that cannot be made would recurse
// without end.
std::string CreatedOrDesktop(const std::string& folder)
{
    return CreateFolder(folder) ? folder : DesktopFolder();
}

/// False also for a link or another user's folder, which anybody could have put into /tmp beforehand.
bool CreatePrivateFolder(const std::string& path)
{
    CreateFolder(FolderOf(path));
    // The result is ignored because the folder usually exists already; the checks below decide.
    // The chmod comes last, so it touches only a real directory of this user, and it also narrows
    // an older folder's mode.
    mkdir(path.c_str(), S_IRWXU);
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           chmod(path.c_str(), S_IRWXU) == 0;
}

/// Made once, under a name that nobody can foresee.
std::string LastResortFolder()
{
    static const std::string folder = [] {
        std::string name = std::string("/tmp/") + kTempDataFolderName + "-XXXXXX";
        // mkdtemp fills in the X's in place, so name holds the real folder by the time the slash
        // is added.
        return mkdtemp(name.data()) ? name + '/' : "/tmp/";
    }();
    return folder;
}

bool CopyPermissions(const std::string& from, const std::string& to)
{
    struct stat status;
    if (stat(from.c_str(), &status) != 0)
        return false;
    // EPERM counts as success: a path that this user may not change keeps the mode it has.
    return chmod(to.c_str(), status.st_mode & ALLPERMS) == 0 || errno == EPERM;
}

} // namespace

std::string HomeFolder()
{
    if (std::string home = FolderFromEnvironment("HOME"); !home.empty())
        return home;
    passwd record;
    passwd* found = nullptr;
    char storage[4096];
    getpwuid_r(getuid(), &record, storage, sizeof storage, &found);
    return found ? WithTrailingSlash(found->pw_dir) : "/";
}

std::string ExecutablePath()
{
    static const std::string path = [] {
        std::error_code ignored;
        const std::string linked = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
        if (IsFile(linked))
            return linked;
        // In a chroot, once the process is in a mount namespace of its own, the link names the file from the host's
        // root. The name that it was started by still holds.
        const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        // A relative name is resolved against the working directory of the first call and then
        // kept, so that call has to come before any change of directory.
        return started ? std::filesystem::absolute(started, ignored).string() : linked;
    }();
    return path;
}

std::string ApplicationFolder()
{
    return FolderOf(ExecutablePath());
}

std::string ApplicationFileName()
{
    return FileNameOf(ExecutablePath());
}

std::string ResourcesFolder()
{
    const std::string built = ApplicationFolder() + "../Resources/";
    const std::string installed = ApplicationFolder() + "../share/fretgrove/";
    // The build's folder wins when both exist, and also when neither does.
    return !Exists(built) && Exists(installed) ? installed : built;
}

std::string TemporaryFolder()
{
    // Crash recovery may live here, and /tmp is emptied at boot, so that comes second.
    const std::string candidates[] = {BaseFolder("XDG_STATE_HOME", ".local/state/") + kMakerName + '/' +
                                          kTempDataFolderName,
                                      std::string("/tmp/") + kTempDataFolderName + '-' + std::to_string(geteuid())};
    // The candidates carry no closing slash, because lstat would follow a link through one and the
    // test for links would miss it.
    for (const std::string& folder : candidates)
        if (CreatePrivateFolder(folder))
            return folder + '/';
    return LastResortFolder();
}

std::string DesktopFolder()
{
    const std::string desktop = UserFolder("XDG_DESKTOP_DIR", "Desktop/");
    return Exists(desktop) ? desktop : TemporaryFolder();
}

std::string DocumentsFolder()
{
    return CreatedOrDesktop(UserFolder("XDG_DOCUMENTS_DIR", "Documents/"));
}

std::string MusicFolder()
{
    return CreatedOrDesktop(UserFolder("XDG_MUSIC_DIR", "Music/"));
}

std::string ApplicationSupportFolder()
{
    const char* configured = std::getenv("XDG_DATA_DIRS");
    DStringList folders = Tokenize(configured && *configured ? configured : "/usr/local/share:/usr/share", ':');
    std::erase_if(folders, [](const std::string& folder) { return !folder.starts_with('/') || !IsDirectory(folder); });
    // The first folder that already holds the maker's content wins, even behind others: with /a:/b
    // and content only in /b, the result is /b/. Without such content the first existing folder is
    // taken.
    for (const std::string& folder : folders)
        if (Exists(WithTrailingSlash(folder) + kMakerName))
            return WithTrailingSlash(folder);
    return folders.empty() ? DesktopFolder() : WithTrailingSlash(folders.front());
}

std::string SharedMakerFolder()
{
    const std::string shared = BaseFolder("XDG_DATA_HOME", ".local/share/");
    const std::string folder = shared + kMakerName + '/';
    if (!CreateFolder(folder))
        return GetSupportFolder();
    CopyPermissions(shared, folder);
    return folder;
}

std::string VSTSettingsFolder()
{
    const std::string folder = GetSupportFolder() + "VSTPluginSettings/.noindex/";
    return CreateFolder(folder) ? folder : GetSupportFolder();
}

std::string PreferencesFolder()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config/");
}

bool CopySharedPermissions(const std::string& path)
{
    return CopyPermissions(SharedMakerFolder(), path);
}

} // namespace marrowfen::DPath
