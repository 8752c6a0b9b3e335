#pragma once

#include <cstddef>

// A sanitizer brings an allocator of its own, and replacing operator new would blind some of its checks; under one,
// allocations are heard of through its hooks, where at all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FRETGROVE_SANITIZER_OWNS_THE_HEAP
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FRETGROVE_SANITIZER_OWNS_THE_HEAP
#endif
#endif

namespace marrowfen {

/// What the audio thread promises. In a whole turn, the engine's messages and then its block, it touches no disk; in
/// the steady part of the block it allocates nothing either, and never waits for the tree lock, which the main thread
/// takes for every message it handles. The engine marks each turn with a DAudioTurn, and the block within it with a
/// DSteadyBlock; what breaks the promise calls the installed handler, which in a test fails the test. A transition
/// that is allowed more, such as a device that starts, opens a DAudioTransition for its work.
///
/// Notices sent in a turn while another thread holds the tree lock are kept in the AudioNoticeOutbox, so that they
/// neither wait nor are lost.
///
/// Only builds with the checks (debug builds, and builds with the tests) look; elsewhere Check does nothing.
namespace AudioThreadRules {

enum class Breach { Allocation, DiskAccess, LockWait };
inline constexpr size_t kBreachKinds = 3;

using Handler = void (*)(Breach breach);

/// Any thread, before the engine runs. Null looks away. Gives the handler before.
Handler SetHandler(Handler handler);

/// Calls the handler if this thread has promised not to do that. The handler runs with the promise lifted, so that it
/// may allocate.
void Check(Breach breach);

const char* Describe(Breach breach);

} // namespace AudioThreadRules

/// Holds this thread, for its life, to a promise of the audio thread, and then to the one it held before.
class [[nodiscard]] DAudioPromise {
public:
    /// Each promises more than the one before.
    enum class Level { Nothing, NoDisk, NoDiskNorWait, NoDiskNorAllocation };

    DAudioPromise(const DAudioPromise&) = delete;
    DAudioPromise& operator=(const DAudioPromise&) = delete;
    ~DAudioPromise();

protected:
    explicit DAudioPromise(Level level);

private:
    Level mOuter;
};

/// Marks, for its life, a turn of the audio thread: the engine's messages and its block.
class [[nodiscard]] DAudioTurn : public DAudioPromise {
public:
    DAudioTurn();
    ~DAudioTurn();

    /// Whether the calling thread is in a turn, or stands in for one that is, whatever it has promised in it.
    static bool IsActive();

private:
    bool mOuter;
};

/// Marks, for its life, the steady part of a block.
class [[nodiscard]] DSteadyBlock : public DAudioPromise {
public:
    DSteadyBlock() : DAudioPromise(Level::NoDiskNorAllocation) {}
};

/// Lets the audio thread allocate, for its life, for a change that a block makes once, such as a transport that starts
/// or stops and tells its views; the disk stays out of bounds. On another thread it promises nothing new.
class [[nodiscard]] DAudioChange : public DAudioPromise {
public:
    DAudioChange();
};

/// Lets the audio thread allocate, for its life, for a change that a block makes once and whose notices never wait,
/// such as a transport that starts or stops: the disk and waits for the tree lock stay out of bounds.
class [[nodiscard]] DAudioAllocation : public DAudioPromise {
public:
    DAudioAllocation();
};

/// Lifts the promise, for its life, for work that a transition is allowed to do on the audio thread.
class [[nodiscard]] DAudioTransition : public DAudioPromise {
public:
    DAudioTransition() : DAudioPromise(Level::Nothing) {}
};

/// Says, for its life, that this thread renders offline, where nobody listens and the rules do not hold.
class [[nodiscard]] DOfflineRender {
public:
    DOfflineRender();
    DOfflineRender(const DOfflineRender&) = delete;
    DOfflineRender& operator=(const DOfflineRender&) = delete;
    ~DOfflineRender();

    /// Whether the calling thread renders offline now.
    static bool IsActive();

private:
    bool mOuter;
};

/// What a thread has promised and whether it renders offline, for a thread that works on its behalf to take over.
struct DAudioThreadState {
    static DAudioThreadState OfThisThread();

    DAudioPromise::Level promise = DAudioPromise::Level::Nothing;
    bool offline = false;
    bool inTurn = false;
};

/// Holds this thread, for its life, to what another thread stood by, and then to what it held before.
class [[nodiscard]] DAudioStandIn {
public:
    explicit DAudioStandIn(const DAudioThreadState& state);
    DAudioStandIn(const DAudioStandIn&) = delete;
    DAudioStandIn& operator=(const DAudioStandIn&) = delete;
    ~DAudioStandIn();

private:
    DAudioThreadState mOuter;
};

} // namespace marrowfen
