#pragma once

#include <pthread.h>

#include <memory>
#include <string>

namespace marrowfen {

/// A named lock that its holder may take again. The holder inherits the priority of whoever waits for it, so the audio
/// thread is never kept waiting by a thread that is not being run.
class DLock {
public:
    DLock() : DLock(std::string()) {}
    explicit DLock(std::string name);
    DLock(const DLock&) = delete;
    DLock& operator=(const DLock&) = delete;
    ~DLock();

    const std::string& Name() const { return mName; }

    void Lock();
    /// Takes the lock only if that needs no waiting.
    bool TryLock();
    void Unlock();

    /// Says that the audio thread must not wait for this lock in a steady block: the audio thread's checks then report
    /// a Lock there that this thread does not already hold, whether or not another thread held it at that moment.
    /// TryLock stays allowed. For one lock only, the tree lock, since each thread counts its holds of it.
    void KeepFromSteadyBlocks() { mKeptFromSteadyBlocks = true; }

private:
    std::string mName;
    pthread_mutex_t mMutex;
    bool mKeptFromSteadyBlocks = false;
};

using DLockPtr = std::shared_ptr<DLock>;

/// A plain lock, in the form that std::lock_guard and std::unique_lock take, for what the audio thread shares with a
/// thread of ordinary priority, such as a stream's rings with the disk loop. Its holder inherits the priority of
/// whoever waits for it, so that a holder preempted by the rest of the machine cannot keep the audio thread waiting.
class DPriorityMutex {
public:
    DPriorityMutex();
    DPriorityMutex(const DPriorityMutex&) = delete;
    DPriorityMutex& operator=(const DPriorityMutex&) = delete;
    ~DPriorityMutex();

    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t mMutex;
};

/// Holds a lock for its own life. A null lock is allowed and guards nothing.
class [[nodiscard]] DScopedLock {
public:
    explicit DScopedLock(DLock& lock) : DScopedLock(&lock) {}
    explicit DScopedLock(DLock* lock) : mLock(lock)
    {
        if (mLock)
            mLock->Lock();
    }
    explicit DScopedLock(DLockPtr lock) : DScopedLock(lock.get()) { mShared = std::move(lock); }
    DScopedLock(const DScopedLock&) = delete;
    DScopedLock& operator=(const DScopedLock&) = delete;

    ~DScopedLock()
    {
        if (mLock)
            mLock->Unlock();
    }

private:
    DLockPtr mShared;
    DLock* mLock;
};

} // namespace marrowfen
