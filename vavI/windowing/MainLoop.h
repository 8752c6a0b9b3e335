#pragma once

#include "foundation/ContractChecks.h"
#include "foundation/Geometry.h"

#include <functional>
#include <memory>

namespace marrowfen {

class DLooper;

inline constexpr int kTicksPerSecond = 30;

/// The window system's event loop. It needs no display until a window is opened.
namespace MainLoop {

/// Makes the calling thread the main thread, unless there already is one.
void Start();
bool IsMainThread();
bool HasDisplay();

/// Breaks the contract when a main thread exists and the caller is another. Does the work of AssertMainThread.
void CheckMainThread(const char* operation);

/// For an operation that its header keeps to the main thread. Only debug builds look.
inline void AssertMainThread(const char* operation)
{
    if constexpr (kChecksContracts)
        CheckMainThread(operation);
}

/// Handles events, ticks and posted functions until `done` holds; it is asked after each of them. Calls may nest.
/// An exception that a callback passes on leaves from here.
void RunUntil(const std::function<bool()>& done);

/// Has the main thread call a function soon. Any thread.
void Post(std::function<void()> function);

/// Calls a function under the rule for callbacks from the window system: a `DException` is logged and offered to the
/// looper (which may be null) and then to those above it, anything else is reported as an unknown error, and what is
/// not dealt with is thrown again by `RunUntil`.
void CallGuarded(DLooper* looper, const std::function<void()>& function);

} // namespace MainLoop

/// Calls a function on the main thread 30 times a second for as long as it exists. It goes on inside modal loops,
/// except those that the function itself runs. The function may destroy the timer.
class DTickTimer {
public:
    explicit DTickTimer(std::function<void()> tick);
    ~DTickTimer();

private:
    class Source;
    std::shared_ptr<Source> mSource;
};

/// The main display in screen pixels; empty without a display.
DRect GetMainScreenBounds();

} // namespace marrowfen
