/*
 * Runs the application's background work on three loops and owns their lifetimes. Jobs pass
 * through one wrapper that counts them and catches what they throw, whereas work for the file loop
 * is posted bare. The mutex guards the loader pointers; stopping a loader for good moves its
 * pointer out under the mutex and waits for the thread without it.
 */
#include "app/DJobs.h"

#include "backing/drums/DDrumLoader.h"
#include "effects/EffectsMessages.h"
#include "foundation/DException.h"
#include "foundation/DLooper.h"
#include "foundation/DMessageFunctor.h"
#include "foundation/ScopeGuard.h"
#include "windowing/DWindow.h"

namespace marrowfen {

namespace {

constexpr int32_t kLoaderWeight = 2;
constexpr int32_t kFileLoopWeight = 4;
constexpr int32_t kFileLoopWaitMilliseconds = 50;

void Start(DNode& parent, DLooper& loop, int32_t weight)
{
    loop.SetTaskWeight(weight);
    parent.AddChild(loop);
    loop.Run();
}

// Takes ownership, so the loop is destroyed on return, after its thread has ended and it has left
// its parent. Null is accepted, which makes stopping twice harmless.
void Finish(std::unique_ptr<DLooper> loop)
{
    if (!loop)
        return;
    // What is queued may be the end of a take, so there is no time limit.
    loop->Stop(false);
    loop->Join();
    loop->Detach(false);
}

} // namespace

DJobs::DJobs(DNode& parent, std::function<void()> afterFailure)
    : mParent(parent), mAfterFailure(std::move(afterFailure))
{
}

DJobs::~DJobs() = default;

void DJobs::Post(DLooper& loop, Work work)
{
    // The queued work captures this object, which must therefore outlive it.
    loop.Post([this, work = std::move(work)] { Run(work); });
}

void DJobs::Post(Work work)
{
    // Held across the check and the post, so the loader cannot be taken away in between. Without a
    // loader the work is dropped.
    const std::lock_guard lock(mMutex);
    if (mSongLoader)
        Post(*mSongLoader, std::move(work));
}

void DJobs::PostLocked(Work work, const std::string& label, DWindow* window)
{
    const std::lock_guard lock(mMutex);
    if (!mSongLoader)
        return;
    // Built only once a loader is known to exist; otherwise the window would be made busy with no
    // job to release it.
    const DMessagePtr message = MakeFunctionMessage([this, work = std::move(work)] { Run(work); }, window);
    message->SetString(kKeyStatus, label);
    if (window)
        window->SetBusy(true);
    mParent.SendMessage(mSongLoader.get(), message);
}

void DJobs::Run(const Work& work)
{
    ++mRunningJobs;
    // The guard outlives the catch block, so the job still counts as running during the failure
    // callback, and the count drops even if that callback throws.
    const ScopeGuard done([this] { --mRunningJobs; });
    try {
        work();
    } catch (...) {
        DException::ReportCurrent();
        mAfterFailure();
    }
}

void DJobs::StartLoaders()
{
    // Each loader is checked by itself, so a call after StopLoaders remakes the drum loader and
    // the file loop and leaves a running song loader alone.
    const std::lock_guard lock(mMutex);
    if (!mSongLoader) {
        mSongLoader = std::make_unique<DLooper>("songloader");
        Start(mParent, *mSongLoader, kLoaderWeight);
    }
    if (!mDrumLoader) {
        mDrumLoader = std::make_unique<DDrumLoader>();
        Start(mParent, *mDrumLoader, kLoaderWeight);
    }
    if (!mFileLoop) {
        mFileLoop = std::make_unique<DLooper>("filelooper");
        mFileLoop->SetWaitTime(kFileLoopWaitMilliseconds);
        Start(mParent, *mFileLoop, kFileLoopWeight);
    }
}

void DJobs::StopLoaders()
{
    // Once taken, the member is null: the drum loader no longer reports busy, and new file loop
    // work is dropped while the old loop finishes.
    Finish(Take(mDrumLoader));
    Finish(Take(mFileLoop));
}

void DJobs::FinishFileLoop()
{
    const std::lock_guard lock(mMutex);
    if (mFileLoop) {
        mFileLoop->Stop(false);
        mFileLoop->Join();
    }
}

void DJobs::StopSongLoader()
{
    // It stays in place until it has ended, since a job that is still queued may start the loaders.
    if (mSongLoader) {
        mSongLoader->Stop(false);
        mSongLoader->Join();
    }
    // Stops and joins the ended loop once more, which leaves only detaching and destroying it.
    Finish(Take(mSongLoader));
}

bool DJobs::IsDrumLoaderBusy() const
{
    const std::lock_guard lock(mMutex);
    return mDrumLoader && mDrumLoader->IsLoading();
}

bool DJobs::HasSongLoader() const
{
    return mSongLoader != nullptr;
}

DLooper* DJobs::FileLoop() const
{
    return mFileLoop.get();
}

void DJobs::PostOnFileLoop(Work work)
{
    // Work posted here bypasses Run, so IsRunningJob does not count it and the failure callback
    // does not cover it.
    const std::lock_guard lock(mMutex);
    if (mFileLoop)
        mFileLoop->Post(std::move(work));
}

} // namespace marrowfen
