/*
 * Wraps two kinds of pthread mutex, a recursive one and a plain one, with priority inheritance
 * where the kernel offers it. Locks flagged mKeptFromSteadyBlocks also keep a per-thread count of
 * holds. That count stays right only if each taken lock is released on the same thread with the
 * flag unchanged.
 */
#include "foundation/DLock.h"

#include "foundation/AudioThreadRules.h"

namespace marrowfen {
namespace {

thread_local int tKeptLockHolds = 0;

void InitPriorityInheriting(pthread_mutex_t& mutex, int type)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, type);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&mutex, &attributes) != 0) {
        // Some sandboxed kernels have no priority inheritance.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

} // namespace

DLock::DLock(std::string name) : mName(std::move(name))
{
    InitPriorityInheriting(mMutex, PTHREAD_MUTEX_RECURSIVE);
}

DLock::~DLock()
{
    pthread_mutex_destroy(&mMutex);
}

void DLock::Lock()
{
    // Only the outermost hold is checked, as a nested Lock finds the count above 0. The check
    // comes before the wait.
    if (mKeptFromSteadyBlocks && tKeptLockHolds++ == 0)
        AudioThreadRules::Check(AudioThreadRules::Breach::LockWait);
    pthread_mutex_lock(&mMutex);
}

bool DLock::TryLock()
{
    const bool taken = pthread_mutex_trylock(&mMutex) == 0;
    // Counted only when taken, and not checked, as trylock does not wait.
    if (taken && mKeptFromSteadyBlocks)
        ++tKeptLockHolds;
    return taken;
}

void DLock::Unlock()
{
    if (mKeptFromSteadyBlocks)
        --tKeptLockHolds;
    pthread_mutex_unlock(&mMutex);
}

DPriorityMutex::DPriorityMutex()
{
    // Not recursive: a second lock on the same thread deadlocks.
    InitPriorityInheriting(mMutex, PTHREAD_MUTEX_NORMAL);
}

DPriorityMutex::~DPriorityMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void DPriorityMutex::lock()
{
    pthread_mutex_lock(&mMutex);
}

bool DPriorityMutex::try_lock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

void DPriorityMutex::unlock()
{
    pthread_mutex_unlock(&mMutex);
}

} // namespace marrowfen
