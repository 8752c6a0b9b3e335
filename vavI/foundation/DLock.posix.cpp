#include "foundation/DLock.h"

namespace marrowfen {

DLock::DLock(std::string name) : mName(std::move(name))
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&mMutex, &attributes) != 0) {
        // Some sandboxed kernels have no priority inheritance.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mMutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

DLock::DLock(std::string name, AudioThreadRules::Breach waiting) : DLock(std::move(name))
{
    mWaiting = waiting;
}

DLock::~DLock()
{
    pthread_mutex_destroy(&mMutex);
}

void DLock::Lock()
{
#ifdef FRETGROVE_AUDIO_THREAD_CHECKS
    if (mWaiting && !TryLock())
        AudioThreadRules::Check(*mWaiting);
    else if (mWaiting)
        return;
#endif
    pthread_mutex_lock(&mMutex);
}

bool DLock::TryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

void DLock::Unlock()
{
    pthread_mutex_unlock(&mMutex);
}

} // namespace marrowfen
