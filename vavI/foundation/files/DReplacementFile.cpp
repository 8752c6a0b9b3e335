#include "foundation/files/DReplacementFile.h"

#include "foundation/UUID.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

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

} // namespace

DReplacementFile::DReplacementFile(std::string destination)
    : mDestination(std::move(destination)), mPath(PlainFolderOf(mDestination) + ".fretgrove-" + CreateUUIDString())
{
}

DReplacementFile::~DReplacementFile()
{
    unlink(mPath.c_str());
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

} // namespace marrowfen
