#pragma once

#include "foundation/files/PathNames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Any thread may call these. A plain file that cannot be opened or written throws the file stream's DException.

namespace marrowfen {

class DMessage;
class DStream;

/// Inside an existing archive, every path that is not a stored file counts as a folder.
bool IsDirectory(const std::string& path);
/// 0 for a folder and for what does not exist.
int64_t GetFileSize(const std::string& path);
/// Seconds since 1970; 0 for what does not exist.
int64_t GetLastAccessTime(const std::string& path);
/// Creates the file, or empties it.
bool CreateEmptyFile(const std::string& path);

/// Appends the files that match the pattern's last component, in its folder and then in each folder below.
/// A ".vst" bundle counts as one file. Whatever else in the list is not a file is taken out.
/// An archive pattern lists the matching entries at any depth, and sorts the list.
void ListFilesRecursive(const std::string& pattern, std::vector<std::string>& paths);

/// Deletes like DPath::Delete and reports nothing. A path deleted in the background must not be used again.
void DeleteTree(const std::string& path, bool inBackground);
/// Deletes a file or a folder with all it holds in a process of its own, which goes on once this one has ended, for a
/// process about to end. Files that are open go too. False when that process cannot be started.
bool DeleteInOwnProcess(const std::string& path);

/// Moves a file to the destination in one step, flushed to the disk. On failure both are as they were.
bool ReplaceFile(const std::string& source, const std::string& destination);

/// Opens a plain file, an archive entry or a remote path for reading. Null for an empty path and a missing entry.
std::unique_ptr<DStream> OpenStream(const std::string& path);

/// Reads up to the first zero byte. False, with the text untouched, where OpenStream gives null.
bool ReadTextFile(const std::string& path, std::string& text);
std::string ReadTextFileString(const std::string& path);

/// These replace a plain file in one step: a crash or a full disk leaves the old one whole.
void WriteTextFileSafely(const std::string& path, const std::string& text);
void CopyStreamToPath(const std::string& path, DStream& source);
void WriteMessageFile(const std::string& path, const std::shared_ptr<DMessage>& message);

/// The name and the value of the only item of a message file whose text does not parse.
inline constexpr char kKeyBadMetaData[] = "badmetadata";

/// Never null.
std::shared_ptr<DMessage> ReadMessageFile(const std::string& path);
/// Parses the rest of the stream. Never null: a text that does not parse gives the items before the fault.
std::shared_ptr<DMessage> ReadMessageFromStream(DStream& stream);

} // namespace marrowfen
