/*
 * Takes path texts apart and turns arbitrary names into single components, changing nothing on the
 * disk. Name, base name, extension and folder all rest on one split point, StartOfName, which asks
 * SplitArchivePath whether a "?" ends an archive. The disk is asked afresh on each call, so the
 * same text can split differently once an archive has been created or deleted.
 */
#include "foundation/files/PathNames.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <sys/stat.h>

namespace marrowfen {

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// lstat does not follow links, so even a link whose target is gone counts as present and keeps its
// "?" as part of the name.
bool IsOnDisk(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

/// Where the last component begins: after the last "/", or after the "?" before a top-level entry.
size_t StartOfName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == path.npos ? 0 : slash + 1;
    const auto split = SplitArchivePath(path);
    // In "a.zip?img/k.png" the slash comes later and wins; in "x/a.zip?k.png" the "?" does, and
    // the name starts at 8. An archive's root keeps its mark: the name of "x/a.zip?" is "a.zip?".
    return split && !split->entry.empty() ? std::max(start, split->archive.size() + 1) : start;
}

bool IsForbiddenInName(char character)
{
    // A zero byte would end the path early in C calls such as stat.
    return character == '/' || character == '\0';
}

} // namespace

std::optional<ArchivePath> SplitArchivePath(const std::string& path)
{
    size_t mark = path.find('?');
    if (mark == path.npos || IsOnDisk(path))
        return std::nullopt;
    // The first "?" with a regular file before it wins, and later ones stay in the entry. For
    // "Why?.zip?a.png", "Why" is no file, so the next mark gives "Why?.zip" and "a.png".
    for (; mark != path.npos; mark = path.find('?', mark + 1))
        if (std::string archive = path.substr(0, mark); IsRegularFile(archive))
            return ArchivePath{std::move(archive), path.substr(mark + 1)};
    return std::nullopt;
}

std::string FileNameOf(const std::string& path)
{
    return path.substr(StartOfName(path));
}

std::string BaseNameOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    DStringList pieces = Tokenize(name, '.');
    if (pieces.size() < 2)
        return name;
    pieces.pop_back();
    return Join(pieces, '.');
}

std::string ExtensionOf(const std::string& path)
{
    const DStringList pieces = Tokenize(FileNameOf(path), '.');
    return pieces.size() < 2 ? std::string() : pieces.back();
}

std::string FolderOf(const std::string& path)
{
    // An archive's root is its own folder; cutting at the name would lead out to the folder that
    // the archive lies in.
    return IsArchiveRootPath(path) ? path : path.substr(0, StartOfName(path));
}

std::string GetFolderName(const std::string& path)
{
    std::string folder = IsDirectory(path) ? path : FolderOf(path);
    // With a slash left at the end, the name after it would be empty. "/" itself does end up with
    // an empty name.
    while (folder.ends_with('/'))
        folder.pop_back();
    return FileNameOf(folder);
}

std::string TempPathBaseOf(const std::string& tempFolder)
{
    std::string base = tempFolder;
    // FolderOf gives back a path that ends with "/" as it is, so the slash must go before
    // "/Music/x.noindex/" can become "/Music/".
    if (base.ends_with('/'))
        base.pop_back();
    return WithTrailingSlash(Contains(base, ".noindex") ? FolderOf(base) : base);
}

std::string WithTrailingSlash(const std::string& folder)
{
    // An empty text becomes "/", the root of the disk, so rule out an empty folder first, as
    // ZipFolder does.
    return folder.ends_with('/') ? folder : AppendCharacter(folder, '/');
}

std::string AppendCharacter(const std::string& text, char character)
{
    return text + character;
}

bool IsRemotePath(const std::string& path)
{
    return path.starts_with("http:") || path.starts_with(".net.path.");
}

bool IsAbsolutePath(const std::string& path)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return path.starts_with('/') || (path.size() >= 2 && isLetter(path[0]) && path[1] == ':');
}

bool IsArchiveRootPath(const std::string& path)
{
    const auto split = SplitArchivePath(path);
    return split && split->entry.empty();
}

bool IsPathComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && std::none_of(name.begin(), name.end(), IsForbiddenInName);
}

// A name saved before typing refused control characters may still hold a Tab, which no file name should.
std::string ToPathComponent(const std::string& name)
{
    std::string component = name;
    const auto isUnwanted = [](char character) {
        return IsForbiddenInName(character) || IsControlCharacter(character);
    };
    std::replace_if(component.begin(), component.end(), isUnwanted, '_');
    // After the replacement only "", "." and ".." can still fail, and a "_" in front cures each.
    // Different names can meet: "a/b" and "a_b" both give "a_b".
    return IsPathComponent(component) ? component : "_" + component;
}

} // namespace marrowfen
