#include "app/DMemoryLock.h"

#include "foundation/DebugLog.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace marrowfen {

namespace {

/// Locks a reservation of a page more than the limit, which touches no memory, and gives it back.
bool MayLockPastTheLimit(rlim_t limit)
{
    const size_t bytes = limit + static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (bytes < limit)
        return false;
    void* reservation = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reservation == MAP_FAILED)
        return false;
    const bool locked = mlock2(reservation, bytes, MLOCK_ONFAULT) == 0;
    munmap(reservation, bytes);
    return locked;
}

/// Empty where no limit applies to what the program locks.
std::string WhyNotLock()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0)
        return std::strerror(errno);
    if (limit.rlim_cur == RLIM_INFINITY || MayLockPastTheLimit(limit.rlim_cur))
        return {};
    return "the limit of locked memory is " + std::to_string(limit.rlim_cur / 1024) + " KB";
}

} // namespace

void DMemoryLock::LockWhereAllowed()
{
    std::string whyNot = WhyNotLock();
    if (whyNot.empty() && mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0)
        whyNot = std::strerror(errno);
    if (whyNot.empty())
        DebugLog("MEMORY LOCKED\n");
    else
        DebugLog("MEMORY NOT LOCKED: %s\n", whyNot);
}

} // namespace marrowfen
