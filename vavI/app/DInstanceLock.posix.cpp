#include "app/DInstanceLock.h"

#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marrowfen {

namespace {

/// Hidden, so that nothing that lists the folder comes across it.
constexpr char kPipeName[] = ".open-requests";
constexpr int kPipeFlags = O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;

/// The record path may be a folder that others can write to.
bool IsOwnPipe(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode) && status.st_uid == geteuid();
}

} // namespace

DInstanceLock::DInstanceLock(const std::string& folder)
    : mPipePath(folder + kPipeName), mFolder(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // A volume that cannot lock at all must not keep the program from starting.
    mHeldByAnother = flock(mFolder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!mHeldByAnother)
        OpenPipe();
}

DInstanceLock::~DInstanceLock()
{
    if (mPipe >= 0) {
        unlink(mPipePath.c_str());
        close(mPipe);
    }
    if (mFolder >= 0)
        close(mFolder);
}

void DInstanceLock::OpenPipe()
{
    unlink(mPipePath.c_str());
    if (mkfifo(mPipePath.c_str(), S_IRUSR | S_IWUSR) == 0)
        mPipe = open(mPipePath.c_str(), O_RDONLY | kPipeFlags);
}

bool DInstanceLock::HandOver(const std::vector<std::string>& paths) const
{
    const int pipe = open(mPipePath.c_str(), O_WRONLY | kPipeFlags);
    if (pipe < 0)
        return false;
    const ScopeGuard closePipe([pipe] { close(pipe); });

    // Each path goes with its terminating zero, in one write that is small enough to arrive whole.
    const auto send = [pipe](const std::string& path) {
        const size_t size = path.size() + 1;
        return size <= PIPE_BUF && write(pipe, path.c_str(), size) == static_cast<ssize_t>(size);
    };
    return IsOwnPipe(pipe) && std::all_of(paths.begin(), paths.end(), send);
}

std::vector<std::string> DInstanceLock::TakeHandedOver() const
{
    std::string received;
    char buffer[PIPE_BUF];
    for (ssize_t count; mPipe >= 0 && (count = read(mPipe, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(count));
    return Tokenize(received, '\0');
}

} // namespace marrowfen
