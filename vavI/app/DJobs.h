#pragma once

#include "foundation/DMessage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace marrowfen {

class DDrumLoader;
class DLooper;
class DNode;
class DWindow;

/// The three loaders that the application keeps beside the main thread, and the jobs that run on them.
///
/// The song loader runs the jobs, one at a time; the drum loader reads drum parts; the file loop fills and drains the
/// layers' streams. A job that throws is reported, and the failure callback frees whatever it left busy. Any thread,
/// unless noted.
class DJobs {
public:
    using Work = std::function<void()>;

    /// The loaders become the parent's children. `afterFailure` runs on the failed job's thread.
    DJobs(DNode& parent, std::function<void()> afterFailure);
    ~DJobs();

    void Post(DLooper& loop, Work work);
    /// On the song loader, if there is one.
    void Post(Work work);
    /// On the song loader, by a message that keeps the window busy from now until it has run, with the label as its
    /// status.
    void PostLocked(Work work, const std::string& label, DWindow* window);

    /// Makes and starts whichever of the three loaders is missing.
    void StartLoaders();
    /// Finishes and destroys the drum loader and the file loop. No riff may be left: riffs borrow the file loop.
    void StopLoaders();
    /// Writes out what the file loop holds and stops it, leaving it in place for whatever riffs still borrow it.
    void FinishFileLoop();
    /// Lets the queued jobs finish. Main thread.
    void StopSongLoader();

    bool IsDrumLoaderBusy() const;
    bool IsRunningJob() const { return mRunningJobs > 0; }
    bool HasSongLoader() const;
    /// Null while there is none.
    DLooper* FileLoop() const;
    /// Runs the work on the file loop, if there is one, as the loop's own message rather than as a job.
    void PostOnFileLoop(Work work);

private:
    void Run(const Work& work);
    template <class Loader>
    std::unique_ptr<Loader> Take(std::unique_ptr<Loader>& loader)
    {
        const std::lock_guard lock(mMutex);
        return std::move(loader);
    }

    DNode& mParent;
    const std::function<void()> mAfterFailure;
    /// Guards the making and destroying of the loaders, which closing a song does from a job.
    mutable std::recursive_mutex mMutex;
    std::unique_ptr<DLooper> mSongLoader;
    std::unique_ptr<DDrumLoader> mDrumLoader;
    std::unique_ptr<DLooper> mFileLoop;
    std::atomic<int> mRunningJobs = 0;
};

} // namespace marrowfen
