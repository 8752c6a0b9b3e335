#pragma once

namespace marrowfen {

/// The audio thread's promise for a steady block: it allocates nothing, opens no file and never waits for another
/// thread. The engine marks each block it processes with a DSteadyBlock; what breaks the promise inside one calls the
/// installed handler, which in a test fails the test. A transition that may do more, such as a device that starts,
/// opens a DAudioTransition for its work.
///
/// Only builds with the checks (debug builds, and builds with the tests) look; elsewhere these cost nothing.
namespace AudioThreadRules {

using Handler = void (*)(const char* breach);

/// Any thread, before the engine runs. Null looks away.
void SetHandler(Handler handler);

/// Whether this thread is inside a steady block.
bool InSteadyBlock();

/// Calls the handler if this thread is inside a steady block. The handler runs outside it, so that it may allocate.
void Check(const char* breach);

} // namespace AudioThreadRules

/// Marks the steady part of a block on the audio thread, for its life.
class [[nodiscard]] DSteadyBlock {
public:
    DSteadyBlock();
    DSteadyBlock(const DSteadyBlock&) = delete;
    DSteadyBlock& operator=(const DSteadyBlock&) = delete;
    ~DSteadyBlock();

private:
    bool mOuter;
};

/// Lifts the rules, for its life, for work that a transition is allowed to do on the audio thread.
class [[nodiscard]] DAudioTransition {
public:
    DAudioTransition();
    DAudioTransition(const DAudioTransition&) = delete;
    DAudioTransition& operator=(const DAudioTransition&) = delete;
    ~DAudioTransition();

private:
    bool mOuter;
};

} // namespace marrowfen
