/*
 * Runs each call on a thread of its own and settles under one lock whether it ended in time.
 * Either the thread sets done first and Run returns true, or the caller sets overdue first and the
 * thread lowers mOverdueCalls when it ends.
 */
#include "engine/device/DServerCalls.h"

#include "foundation/DException.h"
#include "foundation/DThread.h"
#include "foundation/DebugLog.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace marrowfen {

namespace {

/// Between a call and its caller, who may have stopped waiting.
struct Progress {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool overdue = false;
};

} // namespace

bool DServerCalls::Run(std::function<void()> call)
{
    // While an earlier call is overdue the wait is zero, yet the new call still starts.
    const auto answer = std::chrono::microseconds(ServerAnswers() ? kAnswerMicroseconds : 0);
    auto progress = std::make_shared<Progress>();
    DThread thread("server call", [this, call = std::move(call), progress] {
        try {
            call();
        } catch (...) {
            // A call that throws still counts as ended.
            DException::Log(DException::FromCurrent());
        }
        const std::scoped_lock lock(progress->lock);
        progress->done = true;
        progress->ended.notify_all();
        if (progress->overdue && --mOverdueCalls == 0)
            DebugLog("THE %s ANSWERS AGAIN\n", mServer);
    });
    // Declared after the thread, so the lock is released before the thread object is destroyed.
    std::unique_lock lock(progress->lock);
    if (progress->ended.wait_for(lock, answer, [&] { return progress->done; }))
        return true;
    progress->overdue = true;
    if (mOverdueCalls++ == 0) {
        ++mHangs;
        DebugLog("THE %s HAS NOT ANSWERED FOR %d S, AND FRETGROVE GOES ON WITHOUT IT UNTIL IT DOES\n", mServer,
                 static_cast<int>(kAnswerMicroseconds / 1'000'000));
    }
    thread.Detach();
    return false;
}

DServerCalls& AlsaServerCalls()
{
    static DServerCalls calls("SOUND SERVER");
    return calls;
}

} // namespace marrowfen
