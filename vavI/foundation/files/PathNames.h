#pragma once

#include <optional>
#include <string>

namespace marrowfen {

struct ArchivePath {
    std::string archive;
    /// Empty for the archive's root.
    std::string entry;
};

/// Takes "panels.zip?knob.png" apart. A "?" separates only when an existing file comes before it, so that a song
/// may be called "Why?". This and the functions below therefore look at the disk when a path holds a "?".
std::optional<ArchivePath> SplitArchivePath(const std::string& path);

/// The last component; empty for a path that ends with "/".
std::string FileNameOf(const std::string& path);
/// The file name without its extension. Leading, doubled and trailing dots go too.
std::string BaseNameOf(const std::string& path);
/// Without the dot.
std::string ExtensionOf(const std::string& path);
/// The path without its last component. It ends with "/" or an archive's "?", and is empty for a bare name.
std::string FolderOf(const std::string& path);
/// The name of the folder that the path denotes or lies in.
std::string GetFolderName(const std::string& path);
/// The folder that the user chose, given the temp folder made inside it.
std::string TempPathBaseOf(const std::string& tempFolder);

std::string WithTrailingSlash(const std::string& folder);
std::string AppendCharacter(const std::string& text, char character);

/// True for "http:..." and ".net.path....".
bool IsRemotePath(const std::string& path);
/// True when the path begins with "/" or a drive letter and ":".
bool IsAbsolutePath(const std::string& path);
bool IsArchiveRootPath(const std::string& path);

/// True when a name stays inside the folder that it is appended to: not empty, "." or "..", and without "/".
/// Every name from a file, a peer or the user passes this or ToPathComponent before it becomes part of a path.
bool IsPathComponent(const std::string& name);
/// Makes any name one component, with "_" for what may not stand in one and for control characters.
std::string ToPathComponent(const std::string& name);

} // namespace marrowfen
