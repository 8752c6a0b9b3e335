/*
 * Keeps one handler for remote paths behind a mutex and shares its ownership with callers.
 */
#include "foundation/files/DRemotePaths.h"

#include <mutex>

namespace marrowfen {

namespace {

std::mutex sMutex;
std::shared_ptr<DRemotePaths> sInstalled;

} // namespace

void DRemotePaths::Install(std::shared_ptr<DRemotePaths> remotePaths)
{
    const std::lock_guard lock(sMutex);
    // The old handler leaves with the parameter, so its destructor cannot run under the lock.
    sInstalled.swap(remotePaths);
}

std::shared_ptr<DRemotePaths> DRemotePaths::Installed()
{
    const std::lock_guard lock(sMutex);
    return sInstalled;
}

} // namespace marrowfen
