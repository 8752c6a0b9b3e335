#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace marrowfen {

/// A sound server that is stopped, as a hung one is, answers nothing, and its client library waits for its answer
/// without end. So what asks such a server anything runs as a call on a thread of its own, and the caller waits for it
/// only so long: a call that waits in vain goes on by itself, and the server counts as hung until it ends. Meanwhile
/// nothing new is asked of the server, since it would only wait behind the first. Any thread.
class DServerCalls {
public:
    /// How long a caller waits for the server's answer.
    static constexpr int64_t kAnswerMicroseconds = 4'000'000;

    /// `server` names it in the log, as "JACK SERVER".
    explicit DServerCalls(const char* server) : mServer(server) {}

    /// Runs the call and waits for it for kAnswerMicroseconds at most, or not at all while the server hangs. True when
    /// it ended in time. A call that outlives its wait must own what it touches.
    bool Run(std::function<void()> call);
    /// False while a call waits for the server past its time.
    bool ServerAnswers() const { return mOverdueCalls == 0; }
    /// How many times the server has stopped answering.
    int Hangs() const { return mHangs; }

private:
    /// Nothing here is destroyed at the program's end, when a call may still wait.
    const char* const mServer;
    /// The calls that have outlived their wait and not ended yet.
    std::atomic<int> mOverdueCalls = 0;
    std::atomic<int> mHangs = 0;
};

/// The calls to a sound server through ALSA, whose devices include the ways in to PipeWire and PulseAudio.
DServerCalls& AlsaServerCalls();

} // namespace marrowfen
