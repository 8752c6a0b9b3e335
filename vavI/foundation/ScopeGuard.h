#pragma once

#include <utility>

namespace marrowfen {

/// Runs an action when the scope is left, by return or by exception:
///     ScopeGuard resume([&] { bay.Resume(); });
template <class Action>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Action action) : mAction(std::move(action)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    ~ScopeGuard()
    {
        if (mArmed)
            mAction();
    }

    /// Calls the action off, as when the work that it would undo has succeeded.
    void Dismiss() { mArmed = false; }

private:
    Action mAction;
    bool mArmed = true;
};

} // namespace marrowfen
