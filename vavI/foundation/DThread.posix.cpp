#include "foundation/DThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/DException.h"

namespace marrowfen {
namespace {

constexpr std::array<int32_t, 6> kWeights = {10, 75, 100, 200, 400, 1000};
constexpr size_t kLongestThreadName = 15;

// The scheduler gives a thread a quarter more of the processor for each step of niceness that it gives up.
constexpr double kWeightPerNiceStep = 1.25;

// Beyond this a deadline would overflow the clock, and nobody could tell it from no limit.
constexpr int64_t kLongestTimedWait = kWaitForever / 10'000;

thread_local const std::atomic<bool>* tStopRequested = nullptr;

/// Relative to the main thread, so that a program started with `nice` stays nice. The system refuses to raise a
/// priority for most users, and the thread then runs as it did.
void ApplyPriority(pid_t task, int32_t priorityClass)
{
    const double share = static_cast<double>(DThread::WeightOf(priorityClass)) / kWeights[DThread::kDefaultPriority];
    const auto steps = static_cast<int>(std::lround(std::log(share) / std::log(kWeightPerNiceStep)));
    setpriority(PRIO_PROCESS, static_cast<id_t>(task), getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) - steps);
}

} // namespace

/// Shared with the running thread, which may destroy its own DThread.
struct DThread::State {
    std::string name;
    std::thread thread;
    std::atomic<bool> stopRequested = false;

    std::mutex mutex; // Guards the rest.
    std::condition_variable exitedChanged;
    bool exited = false;
    pid_t task = 0;
    int32_t priority = kDefaultPriority;
};

int64_t Microseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

DThread::DThread(std::string name, std::function<void()> body) : mState(std::make_shared<State>())
{
    mState->name = std::move(name);
    try {
        const std::lock_guard guard(mState->mutex);
        mState->thread = std::thread([state = mState, work = std::move(body)] { TaskEntry(*state, work); });
    } catch (const std::system_error&) {
        throw DException("MPCreateTask failed");
    }
}

DThread::DThread(std::string name, void (*entry)(void*), void* parameter)
    : DThread(std::move(name), [entry, parameter] {
          if (parameter)
              entry(parameter);
      })
{
}

DThread::~DThread()
{
    Terminate();
    if (!mState->thread.joinable())
        return;
    if (IsCurrent())
        mState->thread.detach();
    else
        mState->thread.join();
}

void DThread::TaskEntry(State& state, const std::function<void()>& body)
{
    tStopRequested = &state.stopRequested;
    pthread_setname_np(pthread_self(), state.name.substr(0, kLongestThreadName).c_str());
    {
        const std::lock_guard guard(state.mutex);
        state.task = gettid();
        ApplyPriority(state.task, state.priority);
    }

    try {
        body();
    } catch (...) {
        DException::ReportCurrent();
    }

    const std::lock_guard guard(state.mutex);
    state.exited = true;
    state.exitedChanged.notify_all();
}

const std::string& DThread::Name() const
{
    return mState->name;
}

bool DThread::IsCurrent() const
{
    return tStopRequested == &mState->stopRequested;
}

int32_t DThread::WeightOf(int32_t priorityClass)
{
    const auto index = static_cast<size_t>(priorityClass);
    return kWeights[index < kWeights.size() ? index : kDefaultPriority];
}

void DThread::SetPriority(int32_t priorityClass)
{
    const std::lock_guard guard(mState->mutex);
    mState->priority = priorityClass;
    if (mState->task != 0 && !mState->exited)
        ApplyPriority(mState->task, priorityClass);
}

void DThread::Terminate()
{
    mState->stopRequested = true;
}

bool DThread::StopRequested()
{
    return tStopRequested && *tStopRequested;
}

int DThread::WaitForExit(int64_t microseconds)
{
    const auto hasExited = [&] { return mState->exited; };
    std::unique_lock guard(mState->mutex);
    // A thread that waited for itself would never end.
    if (!IsCurrent() && microseconds > kLongestTimedWait)
        mState->exitedChanged.wait(guard, hasExited);
    else if (!IsCurrent())
        mState->exitedChanged.wait_for(guard, std::chrono::microseconds(microseconds), hasExited);

    if (hasExited())
        return kExited;
    Terminate();
    return kTimedOut;
}

void DThread::Detach()
{
    mState->thread.detach();
}

void DThread::Sleep(int64_t milliseconds)
{
    if (milliseconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace marrowfen
