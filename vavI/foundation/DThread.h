#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

/// A time-out that never passes.
inline constexpr int64_t kWaitForever = INT64_MAX;

/// The time since the system started.
int64_t Microseconds();

/// A named thread, running from its construction. A thread is never killed: it is asked to stop, and joined.
/// An exception that leaves the body is logged and reported.
class DThread {
public:
    /// Priority classes run from 0, the smallest share of the processor, to 5.
    static constexpr int32_t kDefaultPriority = 2;

    static constexpr int kExited = 0;
    static constexpr int kTimedOut = 1;

    DThread(std::string name, std::function<void()> body);
    /// A null parameter skips the call.
    DThread(std::string name, void (*entry)(void*), void* parameter);
    DThread(const DThread&) = delete;
    DThread& operator=(const DThread&) = delete;

    /// Asks the thread to stop and waits until it has.
    ~DThread();

    const std::string& Name() const;
    bool IsCurrent() const;

    /// Has nothing left to do: the thread runs from its construction.
    void Start() {}

    /// A class above the default takes effect only where the user may raise priorities.
    void SetPriority(int32_t priorityClass);
    static int32_t WeightOf(int32_t priorityClass);

    /// Asks the thread to stop: StopRequested turns true on it. Does not wait.
    void Terminate();
    /// Whether the calling thread has been asked to stop. A body that runs for long polls this.
    static bool StopRequested();

    /// kExited, or kTimedOut after asking the thread to stop (it may then still be running).
    int WaitForExit(int64_t microseconds = kWaitForever);
    /// For a thread that may be stuck in another program's code: it runs on by itself and frees what it holds when it
    /// ends, and destroying this no longer waits for it.
    void Detach();

    /// Zero or less only yields the processor.
    static void Sleep(int64_t milliseconds);

private:
    struct State;
    static void TaskEntry(State& state, const std::function<void()>& body);

    std::shared_ptr<State> mState;
};

} // namespace marrowfen
