#include "foundation/files/FileHelpers.h"

#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DArchiveStream.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DRemotePaths.h"
#include "foundation/files/DReplacementFile.h"
#include "foundation/files/DZipArchive.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

constexpr int64_t kLargestCopyBuffer = 2'000'000;

using FolderIdentities = std::set<std::pair<dev_t, ino_t>>;

bool IsPlugInBundle(const std::string& path)
{
    return path.ends_with(".vst/");
}

/// `ancestors` are the folders on the way here: a link back to one of them would never end.
void ListFolderTree(const std::string& folder, const std::string& namePattern, FolderIdentities ancestors,
                    std::vector<std::string>& paths)
{
    struct stat status;
    if (stat(folder.c_str(), &status) == 0 && !ancestors.emplace(status.st_dev, status.st_ino).second)
        return;

    DPath::Glob(folder + namePattern, paths);
    std::vector<std::string> children;
    DPath::Glob(folder + "*", children);
    for (const std::string& child : children)
        if (child.ends_with('/') && !IsPlugInBundle(child))
            ListFolderTree(child, namePattern, ancestors, paths);
}

void ListArchive(const ArchivePath& pattern, std::vector<std::string>& paths)
{
    const auto archive = ArchiveCache::Open(pattern.archive);
    if (!archive)
        return;
    const std::string folder = pattern.entry.substr(0, pattern.entry.rfind('/') + 1);
    for (const int index : archive->FindMatches(DPath::EscapePattern(folder) + pattern.entry.substr(folder.size())))
        if (archive->EntryName(index) != folder)
            paths.push_back(pattern.archive + '?' + archive->EntryName(index));
    std::sort(paths.begin(), paths.end());
}

void DeleteInBackground(const std::string& path)
{
    // The futures wait for their threads when the process ends.
    static std::mutex mutex;
    static std::vector<std::future<bool>> deletions;

    const std::lock_guard lock(mutex);
    std::erase_if(deletions, [](const auto& deletion) {
        return deletion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    deletions.push_back(std::async(std::launch::async, DPath::Delete, path));
}

/// The length only sizes the buffer: an archive or a server may claim any.
template <class Consumer>
void ForEachPiece(DStream& source, Consumer consume)
{
    const int64_t length = source.Supports(StreamCapability::Seek) ? source.GetLength() : kLargestCopyBuffer;
    std::vector<char> buffer(std::clamp<int64_t>(length, 0, kLargestCopyBuffer));
    for (int64_t count; (count = source.Read(buffer.data(), std::ssize(buffer))) > 0;)
        consume(buffer.data(), count);
}

std::string ReadText(DStream& stream)
{
    std::string text;
    ForEachPiece(stream, [&](const char* bytes, int64_t count) { text.append(bytes, count); });
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

template <class Writer>
void WriteSafely(const std::string& path, Writer write)
{
    DReplacementFile replacement(path);
    if (!DPath::Exists(FolderOf(replacement.Path())))
        throw DException("Specified directory does not exist.");
    // Checked here so that the error names the user's file and not the hidden one.
    if (!CreateEmptyFile(replacement.Path()))
        throw DException("Could not create the file = " + path);
    write(*DFileStream::Open(replacement.Path(), StreamMode::Write));
    if (!replacement.Commit())
        throw DException("Could not create the file = " + path);
}

} // namespace

bool IsDirectory(const std::string& path)
{
    if (SplitArchivePath(path))
        return !DPath::IsFile(path);
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int64_t GetFileSize(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) ? status.st_size : 0;
}

int64_t GetLastAccessTime(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_atime : 0;
}

bool CreateEmptyFile(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, DEFFILEMODE);
    return descriptor >= 0 && close(descriptor) == 0;
}

void ListFilesRecursive(const std::string& pattern, std::vector<std::string>& paths)
{
    if (const auto split = SplitArchivePath(pattern))
        return ListArchive(*split, paths);
    ListFolderTree(FolderOf(pattern), FileNameOf(pattern), {}, paths);
    std::erase_if(paths, [](const std::string& path) { return !DPath::IsFile(path) && !IsPlugInBundle(path); });
}

void DeleteTree(const std::string& path, bool inBackground)
{
    if (!DPath::Exists(path))
        return;
    if (inBackground)
        DeleteInBackground(path);
    else
        DPath::Delete(path);
}

bool DeleteInOwnProcess(const std::string& path)
{
    std::string program = "rm";
    std::string options = "-rf";
    std::string endOfOptions = "--";
    std::string target = path;
    char* const arguments[] = {program.data(), options.data(), endOfOptions.data(), target.data(), nullptr};

    // It must not hold on to our devices, sockets and locks, nor end with our session, nor inherit what signals one
    // of our threads blocks.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

bool ReplaceFile(const std::string& source, const std::string& destination)
{
    struct stat from;
    if (stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode) || IsDirectory(destination))
        return false;
    if (struct stat to; stat(destination.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return true;

    // A second name spares the copy on one volume, and still keeps the source until the destination is in place.
    DReplacementFile replacement(destination);
    const bool linked = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, replacement.Path().c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked ? !replacement.Commit() : !DPath::Copy(source, destination))
        return false;
    unlink(source.c_str());
    return true;
}

std::unique_ptr<DStream> OpenStream(const std::string& path)
{
    if (path.empty())
        return nullptr;
    if (IsRemotePath(path)) {
        const auto remote = DRemotePaths::Installed();
        return remote ? remote->Open(path) : nullptr;
    }
    if (SplitArchivePath(path))
        return DArchiveStream::OpenPath(path);
    return DFileStream::Open(path, StreamMode::Read);
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    const auto stream = OpenStream(path);
    if (!stream)
        return false;
    stream->Rewind();
    text = ReadText(*stream);
    return true;
}

std::string ReadTextFileString(const std::string& path)
{
    std::string text;
    ReadTextFile(path, text);
    return text;
}

void WriteTextFileSafely(const std::string& path, const std::string& text)
{
    WriteSafely(path, [&](DStream& file) { file.Write(text.data(), std::ssize(text)); });
}

void CopyStreamToPath(const std::string& path, DStream& source)
{
    WriteSafely(path, [&](DStream& file) {
        ForEachPiece(source, [&](const char* bytes, int64_t count) { file.Write(bytes, count); });
    });
}

void WriteMessageFile(const std::string& path, const DMessagePtr& message)
{
    WriteTextFileSafely(path, DMetaText::Format(message));
}

std::shared_ptr<DMessage> ReadMessageFile(const std::string& path)
{
    const DMessagePtr message = DMetaText::Parse(ReadTextFileString(path));
    return message ? message : MakeMessage(kMsgData, {{kKeyBadMetaData, kKeyBadMetaData}});
}

std::shared_ptr<DMessage> ReadMessageFromStream(DStream& stream)
{
    const DMessagePtr message = MakeMessage();
    DMessagePtr resetWhenMalformed = message;
    DMetaText::Parse(ReadText(stream), resetWhenMalformed);
    return message;
}

} // namespace marrowfen
