#include "foundation/files/DReplacementFile.h"

#include "foundation/UUID.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

constexpr char kHiddenPrefix[] = ".fretgrove-";

/// The destination is a plain path whatever it holds, so "?" has no meaning here.
std::string PlainFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == path.npos ? "./" : path.substr(0, slash + 1);
}

bool FlushToDisk(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool flushed = fsync(descriptor) == 0;
    close(descriptor);
    return flushed;
}

/// Beside the preferences, which stay where they are whatever folders the user chooses.
std::string NotesFolder()
{
    return DPath::PreferencesFolder() + kMakerName + '/' + kProductName + " partial files/";
}

/// A note that names the path, and is locked. RemoveAbandoned may take a note away between its making and its locking,
/// when it is still empty, so a note found gone by then is made again. The replacement works without one.
int WriteNote(const std::string& notePath, const std::string& path)
{
    if (!DPath::CreateFolder(NotesFolder()))
        return -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int note = open(notePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (note < 0)
            return -1;
        struct stat status;
        if (flock(note, LOCK_EX) == 0 && fstat(note, &status) == 0 && status.st_nlink > 0) {
            if (write(note, path.data(), path.size()) == static_cast<ssize_t>(path.size()))
                return note;
            unlink(notePath.c_str());
            close(note);
            return -1;
        }
        close(note);
    }
    return -1;
}

std::string ReadNote(int note)
{
    std::string path;
    char buffer[512];
    for (ssize_t count; (count = read(note, buffer, sizeof buffer)) > 0;)
        path.append(buffer, count);
    return path;
}

/// What was written may be a file or a folder of them.
void RemoveWritten(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

/// The zip library writes beside its file under the file's name with a suffix, and renames that over it at the end.
void RemoveWithOffshoots(const std::string& path)
{
    RemoveWritten(path);
    const std::string offshoot = FileNameOf(path) + '.';
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PlainFolderOf(path), error))
        if (entry.path().filename().string().starts_with(offshoot))
            unlink(entry.path().c_str());
}

} // namespace

DReplacementFile::DReplacementFile(std::string destination)
    : DReplacementFile(std::move(destination), CreateUUIDString())
{
}

DReplacementFile::DReplacementFile(std::string destination, const std::string& name)
    : mDestination(std::move(destination)),
      mPath(PlainFolderOf(mDestination) + kHiddenPrefix + name),
      mNotePath(NotesFolder() + name),
      mNote(WriteNote(mNotePath, mPath))
{
}

DReplacementFile::~DReplacementFile()
{
    RemoveWritten(mPath);
    if (mNote >= 0) {
        unlink(mNotePath.c_str());
        close(mNote);
    }
}

bool DReplacementFile::Commit()
{
    if (!FlushToDisk(mPath))
        return false;
    if (struct stat old; stat(mDestination.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        chmod(mPath.c_str(), old.st_mode & ACCESSPERMS);
    if (std::rename(mPath.c_str(), mDestination.c_str()) != 0)
        return false;
    // Not every file system can flush a folder, and either name leads to a whole file by now.
    FlushToDisk(PlainFolderOf(mDestination));
    return true;
}

void DReplacementFile::RemoveAbandoned()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(NotesFolder(), error)) {
        const int note = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (note < 0)
            continue;
        // The system releases a lock however its process ends, so a note that can be locked has been abandoned.
        if (flock(note, LOCK_EX | LOCK_NB) == 0) {
            if (const std::string path = ReadNote(note); FileNameOf(path).starts_with(kHiddenPrefix))
                RemoveWithOffshoots(path);
            unlink(entry.path().c_str());
        }
        close(note);
    }
}

} // namespace marrowfen
