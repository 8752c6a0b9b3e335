/*
 * Answers questions about paths and changes what they lead to. Glob, Exists and IsFile split off
 * "archive?entry" paths and look those up through ArchiveCache, and Exists also passes remote
 * paths to the installed DRemotePaths. Creating, deleting, copying and linking work on the plain
 * file system and report failure as false. Patterns pass through WithLiteralFolders, so that
 * wildcards count only in the last component.
 */
#include "foundation/files/DPath.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DException.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DRemotePaths.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <filesystem>
#include <glob.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace marrowfen::DPath {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kUnknownFreeSpace = 2 * 1024 * 1024;

// Follows symbolic links, so a link whose target is gone counts as missing.
fs::file_status StatusOf(const std::string& path)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    std::error_code ignored;
    return fs::status(path, ignored);
}

bool HasEntry(const ArchivePath& path)
{
    const auto archive = ArchiveCache::Open(path.archive);
    if (!archive)
        return false;
    // Many zip writers store no entries for folders: one is there when something lies in it.
    if (path.entry.ends_with('/'))
        return !archive->FindMatches(EscapePattern(path.entry) + "*").empty();
    return archive->FindEntry(path.entry).has_value();
}

/// Escapes the folders of a pattern, and in its last component the "?", which is never a wildcard.
std::string WithLiteralFolders(const std::string& pattern)
{
    const size_t slash = pattern.rfind('/');
    const size_t start = slash == pattern.npos ? 0 : slash + 1;
    std::string result = EscapePattern(pattern.substr(0, start));
    bool escaped = false;
    // A "?" that the caller has already escaped must not get a second backslash, which would turn
    // it back into a wildcard. So "a[1]/b?*" becomes "a\[1]/b\?*", while "b\?" stays as it is.
    // After "\\" the backslash itself is the escaped character, and a "?" that follows still needs
    // its own.
    for (const char character : pattern.substr(start)) {
        if (character == '?' && !escaped)
            result += '\\';
        result += character;
        escaped = character == '\\' && !escaped;
    }
    return result;
}

void GlobFolder(const std::string& pattern, std::vector<std::string>& paths)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    glob_t matches{};
    // Set up before the call, so that the list is freed on each way out, the throw included.
    const ScopeGuard release([&] { globfree(&matches); });
    const int result =
        glob(WithLiteralFolders(pattern).c_str(), GLOB_TILDE | GLOB_MARK | GLOB_NOSORT, nullptr, &matches);
    if (result == GLOB_NOMATCH)
        return;
    if (result != 0)
        throw DException("The system glob() function returned an error.");

    // The system would sort by the user's locale.
    const auto first = paths.insert(paths.end(), matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
    // Sorts only what was added here; paths that the caller already had keep their places.
    std::sort(first, paths.end());
}

void GlobArchive(const ArchivePath& pattern, std::vector<std::string>& paths)
{
    const auto archive = ArchiveCache::Open(pattern.archive);
    if (!archive)
        return;
    const size_t depth = Tokenize(pattern.entry, '/').size();
    for (const int index : archive->FindMatches(WithLiteralFolders(pattern.entry))) {
        const std::string& name = archive->EntryName(index);
        if (Tokenize(name, '/').size() == depth && name != pattern.entry.substr(0, pattern.entry.rfind('/') + 1))
            paths.push_back(pattern.archive + '?' + name);
    }
    std::sort(paths.begin(), paths.end());
}

std::vector<std::string> EntriesOf(const std::string& folder)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    std::vector<std::string> entries;
    std::error_code error;
    // The list is complete before the caller deletes anything, so deletion does not disturb the
    // iteration. An error ends the list early and is not reported.
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        entries.push_back(entry->path());
    return entries;
}

} // namespace

void Glob(const std::string& pattern, std::vector<std::string>& paths)
{
    const auto split = SplitArchivePath(pattern);
    if (!split)
        GlobFolder(pattern, paths);
    else if (!split->entry.empty())
        GlobArchive(*split, paths);
}

std::string EscapePattern(const std::string& name)
{
    // For example, "take[2]*" becomes "take\[2]\*". The "]" needs no backslash, since it means
    // nothing without an open "[".
    std::string pattern;
    for (const char character : name) {
        if (character == '*' || character == '?' || character == '[' || character == '\\')
            pattern += '\\';
        pattern += character;
    }
    return pattern;
}

bool Exists(const std::string& path)
{
    // Remote paths are sorted out first, before the path is split or the disk is asked. With no
    // handler installed they count as missing.
    if (IsRemotePath(path)) {
        const auto remote = DRemotePaths::Installed();
        return remote && remote->Exists(path);
    }
    if (const auto split = SplitArchivePath(path))
        return split->entry.empty() || HasEntry(*split);
    return fs::exists(StatusOf(path));
}

bool IsFile(const std::string& path)
{
    if (const auto split = SplitArchivePath(path))
        return !split->entry.empty() && !split->entry.ends_with('/') && HasEntry(*split);
    const fs::file_status status = StatusOf(path);
    return fs::exists(status) && !fs::is_directory(status);
}

bool CreateFolder(const std::string& path)
{
    std::error_code ignored;
    fs::create_directories(path, ignored);
    // The folder's presence decides, not the result of the call, which is false also when there
    // was nothing to create.
    return fs::is_directory(StatusOf(path));
}

bool Delete(const std::string& path)
{
    // With a trailing "/" the system would follow a link to a folder, and what it points to would go.
    const std::string name = path.substr(0, path.find_last_not_of('/') + 1);
    std::error_code ignored;
    // The link itself is examined, not its target, so a link to a folder is unlinked like a file
    // and the folder keeps its content. A path of slashes alone has become an empty name by now,
    // and nothing is deleted.
    if (!fs::is_directory(fs::symlink_status(name, ignored)))
        return DOpenFile::UnlinkUnlessOpen(name);

    // Results are ignored here: an entry that is in use stays, the rest still goes, and rmdir then
    // fails on the folder that is not empty, which makes the whole call false.
    for (const std::string& entry : EntriesOf(name))
        Delete(entry);
    return rmdir(name.c_str()) == 0;
}

bool Copy(const std::string& source, const std::string& destination)
{
    if (!fs::is_regular_file(StatusOf(source)))
        return false;
    try {
        // A destination that is an existing folder receives the copy under the source's file name;
        // otherwise it is the full path of the copy.
        const bool intoFolder = fs::is_directory(StatusOf(destination));
        CopyStreamToPath(intoFolder ? WithTrailingSlash(destination) + FileNameOf(source) : destination,
                         *DFileStream::Open(source, StreamMode::Read));
        return true;
    } catch (const DException& error) {
        DException::Log(error);
        return false;
    }
}

bool MakeSymbolicLink(const std::string& target, const std::string& folder, const std::string& name)
{
    // With an empty name, folder is itself the path of the link. The target is not checked, so the
    // link may lead nowhere.
    const std::string link = name.empty() ? folder : WithTrailingSlash(folder) + name;
    return symlink(target.c_str(), link.c_str()) == 0;
}

int64_t FreeSpace(const std::string& path)
{
    fs::path existing = path;
    std::error_code error;
    // A path that is yet to be made is measured at its nearest existing parent: for "/a/b/c" with
    // only "/a" present, that is "/a". The second condition ends the climb at the root, whose
    // parent is itself.
    while (!fs::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    struct statvfs volume;
    if (statvfs(existing.c_str(), &volume) != 0)
        return kUnknownFreeSpace;
    // Counts the blocks open to ordinary users, without the system's reserve. Both factors are
    // widened first, so that the product cannot overflow a narrower type: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<int64_t>(volume.f_bavail) * static_cast<int64_t>(volume.f_frsize);
}

std::string NativePath(const std::string& path)
{
    return path;
}

std::string NativeFilePath(const std::string& path)
{
    return path;
}

std::string NewTemporaryFile()
{
    const std::string path = NewTemporaryPath();
    CreateEmptyFile(path);
    return path;
}

} // namespace marrowfen::DPath
