#include "engine/device/DJackClients.h"

#include "foundation/DException.h"
#include "foundation/DThread.h"
#include "foundation/DebugLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>

namespace marrowfen::DJackClients {

namespace {

std::recursive_mutex gDoor;
int gOpenCount = 0; // Guarded by the door.
/// The calls that have outlived their wait and not ended yet.
std::atomic<int> gOverdueCalls = 0;
thread_local bool tInCall = false;

/// Between a call and its caller, who may have stopped waiting.
struct Progress {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool overdue = false;
};

void CallBehindTheDoor(const std::function<void()>& call)
{
    const auto door = EnterDoor();
    try {
        call();
    } catch (...) {
        DException::Log(DException::FromCurrent());
    }
}

void RunBehindTheDoor(const std::function<void()>& call, Progress& progress)
{
    tInCall = true;
    CallBehindTheDoor(call);
    const std::scoped_lock lock(progress.lock);
    progress.done = true;
    progress.ended.notify_all();
    if (progress.overdue && --gOverdueCalls == 0)
        DebugLog("THE JACK SERVER ANSWERS AGAIN\n");
}

/// Without waiting while the server hangs: the call would only wait behind the one that waits for it.
bool Run(std::function<void()> call)
{
    const auto answer = std::chrono::microseconds(ServerAnswers() ? kAnswerMicroseconds : 0);
    auto progress = std::make_shared<Progress>();
    DThread thread("jack call", [call = std::move(call), progress] { RunBehindTheDoor(call, *progress); });
    std::unique_lock lock(progress->lock);
    if (progress->ended.wait_for(lock, answer, [&] { return progress->done; }))
        return true;
    progress->overdue = true;
    if (gOverdueCalls++ == 0)
        DebugLog("THE JACK SERVER HAS NOT ANSWERED FOR %d S, AND FRETGROVE GOES ON WITHOUT IT UNTIL IT DOES\n",
                 static_cast<int>(kAnswerMicroseconds / 1'000'000));
    thread.Detach();
    return false;
}

} // namespace

std::unique_lock<std::recursive_mutex> EnterDoor()
{
    return std::unique_lock(gDoor);
}

bool Ask(std::function<void()> call)
{
    if (tInCall) {
        CallBehindTheDoor(call);
        return true;
    }
    return ServerAnswers() && Run(std::move(call));
}

bool Settle(std::function<void()> call)
{
    if (tInCall) {
        CallBehindTheDoor(call);
        return true;
    }
    return Run(std::move(call));
}

bool ServerAnswers()
{
    return gOverdueCalls == 0;
}

void Opened()
{
    ++gOpenCount;
}

void Closed()
{
    --gOpenCount;
}

int OpenCount()
{
    return gOpenCount;
}

} // namespace marrowfen::DJackClients
