/*
 * Reads and writes plain files through POSIX descriptors. The four factories differ only in how
 * they treat a missing folder and a free or taken name; each ends in OpenExisting, which opens the
 * descriptor and hands it to the constructor. From then on the system keeps the position, which
 * Read, Write, Seek and Truncate share. Whatever touches an open file's data or size first reports
 * disk access to AudioThreadRules.
 */
#include "foundation/files/DFileStream.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

// Asks about the name itself, so a symbolic link whose target is gone still counts as taken. So
// does a name that cannot be examined, for instance for lack of permission: only a clear "no such
// entry" lets a caller create the file.
bool IsNameTaken(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

void RequireFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (!folder.empty() && !DPath::Exists(folder))
        throw DException("Specified directory does not exist.");
}

void CreateNewFile(const std::string& path)
{
    // O_EXCL makes this fail when something has taken the name since the caller looked, so that no
    // existing content is opened by mistake.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    if (descriptor < 0)
        throw DException("Could not create the file = " + path);
    close(descriptor);
}

int AccessFlags(StreamMode mode)
{
    return mode == StreamMode::Read ? O_RDONLY : mode == StreamMode::Write ? O_WRONLY : O_RDWR;
}

int Whence(SeekOrigin origin)
{
    return origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
}

} // namespace

std::unique_ptr<DFileStream> DFileStream::Open(const std::string& path, StreamMode mode)
{
    // One level only: looking for a file on a disk that is not mounted must not rebuild its whole path.
    mkdir(FolderOf(path).c_str(), ACCESSPERMS);
    // The result of mkdir is ignored because it also fails for a folder that is already there.
    // This check decides.
    RequireFolderOf(path);
    if (!IsNameTaken(path))
        throw DException("File Open Failed.");
    return OpenExisting(path, mode);
}

std::unique_ptr<DFileStream> DFileStream::Create(const std::string& path, StreamMode mode)
{
    // A failure here shows in the next line, which throws when the folder is still missing.
    DPath::CreateFolder(FolderOf(path));
    RequireFolderOf(path);
    if (IsNameTaken(path))
        throw DException("Tried to create a file over an already existing one.");
    CreateNewFile(path);
    return OpenExisting(path, mode);
}

std::unique_ptr<DFileStream> DFileStream::CreateOrReplace(const std::string& path, StreamMode mode)
{
    RequireFolderOf(path);
    // Only a file gives way. A name that turns out to be a folder's must not cost the user all that is in it.
    DOpenFile::UnlinkUnlessOpen(path);
    CreateNewFile(path);
    return OpenExisting(path, mode);
}

std::unique_ptr<DFileStream> DFileStream::OpenOrCreateMissing(const std::string& path, StreamMode mode)
{
    RequireFolderOf(path);
    if (!IsNameTaken(path))
        CreateNewFile(path);
    return OpenExisting(path, mode);
}

std::unique_ptr<DFileStream> DFileStream::OpenExisting(const std::string& path, StreamMode mode)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    // The system would open a folder for reading without complaint and fail only at the first
    // read, so folders are turned away here. O_CLOEXEC keeps the descriptor out of programs that
    // this process starts.
    const int descriptor = IsDirectory(path) ? -1 : open(path.c_str(), AccessFlags(mode) | O_CLOEXEC);
    if (descriptor < 0)
        throw DException("Failed to open data fork of file.");
    return std::unique_ptr<DFileStream>(new DFileStream(path, mode, descriptor));
}

DFileStream::DFileStream(std::string path, StreamMode mode, int descriptor)
    : mPath(std::move(path)), mMode(mode), mDescriptor(descriptor), mInUse(descriptor)
{
}

// The body runs before the members are destroyed, so the file stays marked as in use until its
// descriptor is closed. A destructor must not throw, hence the log.
DFileStream::~DFileStream()
{
    if (close(mDescriptor) != 0)
        DException::Log(DException("Couldn't close the open fork of a file."));
}

bool DFileStream::Supports(StreamCapability capability) const
{
    switch (capability) {
    case StreamCapability::Seek:
    case StreamCapability::SeekAlternate:
        return true;
    case StreamCapability::Read:
    case StreamCapability::ReadAlternate:
        return mMode != StreamMode::Write;
    case StreamCapability::Write:
    case StreamCapability::WriteAlternate:
        return mMode != StreamMode::Read;
    }
    return false;
}

int64_t DFileStream::GetLength()
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    struct stat status;
    if (fstat(mDescriptor, &status) != 0)
        throw DException("Getting the file size failed.");
    return status.st_size;
}

// The system may deliver less than was asked for, so this goes on until all is there. A result
// below count therefore means the end of the file. A read that a signal interrupted is tried
// again.
int64_t DFileStream::Read(void* destination, int64_t count)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    int64_t done = 0;
    while (done < count) {
        const ssize_t result = read(mDescriptor, static_cast<char*>(destination) + done, count - done);
        if (result == 0)
            break;
        if (result > 0)
            done += result;
        else if (errno != EINTR)
            throw DException("File Read Failed.");
    }
    return done;
}

int64_t DFileStream::Write(const void* source, int64_t count)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    int64_t done = 0;
    while (done < count) {
        // A partial write carries on with the rest: if 3000 of 4096 bytes were taken, the next
        // call offers the remaining 1096. A result of 0 is an error, since repeating it might
        // never end.
        const ssize_t result = write(mDescriptor, static_cast<const char*>(source) + done, count - done);
        if (result > 0)
            done += result;
        else if (result < 0 && (errno == ENOSPC || errno == EDQUOT))
            throw DException("File Write Failed. The disk is full.");
        else if (result == 0 || errno != EINTR)
            throw DException("File Write Failed.");
    }
    return done;
}

int64_t DFileStream::Seek(int64_t offset, SeekOrigin origin)
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    // A target past the end is allowed, and a later write there leaves a gap that reads as zeros.
    // A target before byte 0 throws.
    if (lseek(mDescriptor, offset, Whence(origin)) < 0)
        throw DException("Seek failed to set current position.");
    const off_t position = lseek(mDescriptor, 0, SEEK_CUR);
    if (position < 0)
        throw DException("Seek failed to get current position");
    return position;
}

// Cuts the file at the current position, so seek first. Failure is returned and not thrown, as
// with a stream opened only for reading.
bool DFileStream::Truncate()
{
    AudioThreadRules::Check(AudioThreadRules::Breach::DiskAccess);
    const off_t position = lseek(mDescriptor, 0, SEEK_CUR);
    return position >= 0 && ftruncate(mDescriptor, position) == 0;
}

} // namespace marrowfen
