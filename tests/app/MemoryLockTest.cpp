#include "app/DMemoryLock.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace marrowfen::test {
namespace {

constexpr int kLockedAndMapped = 0;
constexpr int kUnlockedAndMapped = 1;
constexpr int kMappingFailed = 2;
constexpr int kNoUserNamespace = 3;

/// The pages that the process has locked, in kB.
long LockedKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmLck:"))
            return std::stol(line.substr(std::strlen("VmLck:")));
    return 0;
}

/// A long song maps far more than a small limit of locked memory, all of it after the lock.
bool MapsASongsWorthOfMemory()
{
    constexpr size_t kBytes = 256 << 20;
    void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    std::memset(memory, 1, kBytes);
    return true;
}

/// In a process of its own, since the lock is the whole process's and holds until it ends.
int LockAndMapInChild(bool inUserNamespace)
{
    const pid_t child = fork();
    if (child == 0) {
        if (inUserNamespace && unshare(CLONE_NEWUSER) != 0)
            _exit(kNoUserNamespace);
        DMemoryLock::LockWhereAllowed();
        const bool locked = LockedKilobytes() > 0;
        _exit(!MapsASongsWorthOfMemory() ? kMappingFailed : locked ? kLockedAndMapped : kUnlockedAndMapped);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Once memory is locked from the start, every later mapping is counted against the limit, and past it every
// allocation would fail. Whether the program locks or not, a song's worth of memory is still mapped. In a user
// namespace the process shows every capability, but the system still holds it to the limit.
TEST(MemoryLock, AProgramThatLocksWhereItMayStillMapsASongsWorthOfMemory)
{
    const int asItIs = LockAndMapInChild(false);
    EXPECT_TRUE(asItIs == kLockedAndMapped || asItIs == kUnlockedAndMapped) << asItIs;

    const int inUserNamespace = LockAndMapInChild(true);
    if (inUserNamespace == kNoUserNamespace)
        GTEST_SKIP() << "No user namespace can be made here";
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
    EXPECT_EQ(inUserNamespace, limit.rlim_cur == RLIM_INFINITY ? kLockedAndMapped : kUnlockedAndMapped);
}

} // namespace
} // namespace marrowfen::test
