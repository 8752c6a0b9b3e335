/*
 * Starts a program with its output appended to a log, and follows it until it ends. IsRunning is
 * where an ended child is noticed and its status kept, and the other methods go through it.
 */
#include "support/windowing/ChildProcess.h"

#include "support/foundation/WaitUntil.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace marrowfen::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& logPath)
{
    std::vector<char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    // execvp needs a null at the end of the list. The pointers refer to the caller's strings,
    // which the child has in its copy of the memory.
    pointers.push_back(nullptr);

    mId = fork();
    if (mId < 0)
        throw std::runtime_error("Cannot start " + arguments.front());
    if (mId > 0)
        return;

    // The child gets SIGTERM if its parent dies first, so it does not outlive a crashed test.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    execvp(pointers.front(), pointers.data());
    // Reached only if execvp fails. _exit skips the exit handlers and buffers copied from the
    // parent, and 127 is what shells give for a command not found.
    _exit(127);
}

ChildProcess::~ChildProcess()
{
    if (!IsRunning())
        return;
    kill(mId, SIGKILL);
    waitpid(mId, nullptr, 0);
}

bool ChildProcess::IsRunning()
{
    int status = 0;
    // A child can be waited for only once, and its id may be reused afterwards, so a known status
    // ends the asking. An exit gives its own code, and a death by SIGKILL gives 128 + 9 = 137.
    if (!mStatus && waitpid(mId, &status, WNOHANG) == mId)
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return !mStatus;
}

void ChildProcess::Signal(int signal)
{
    if (IsRunning())
        kill(mId, signal);
}

std::optional<int> ChildProcess::Wait()
{
    // An empty result means that the wait ran out with the child still running.
    return WaitUntil([this] { return !IsRunning(); }) ? mStatus : std::nullopt;
}

} // namespace marrowfen::test
