#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace marrowfen {

/// jackd's library keeps one lock and one table of clients for a process (see DJackLatencyClient), so the program's
/// clients on a JACK server open and close one at a time, each behind this door, and the device watch looks only while
/// no other is coming or going. Any thread; the thread that holds the door may enter it again.
///
/// A server that is stopped, as a hung one is, answers nothing, and libjack waits for its answer without end, with its
/// own lock held. So what asks the server anything runs as a call behind the door, on a thread of its own, and the
/// caller waits for it only so long: a call that waits in vain goes on by itself, and the server counts as hung until
/// it ends. Meanwhile nothing new is asked of the server, since it would only wait behind the first.
namespace DJackClients {

/// How long a caller waits for the server's answer.
inline constexpr int64_t kAnswerMicroseconds = 4'000'000;

[[nodiscard]] std::unique_lock<std::recursive_mutex> EnterDoor();

/// Runs the call behind the door and waits for it for kAnswerMicroseconds at most. True when it ended in time; false
/// also when the server hangs already, and the call is not made. A call that outlives its wait must own what it
/// touches. From any thread that does not hold the door; a call made within a call runs at once.
bool Ask(std::function<void()> call);
/// As Ask, but also made while the server hangs, after the calls before it and without waiting for it: for what must
/// be done in the end, as closing a client.
bool Settle(std::function<void()> call);
/// False while a call waits for the server past its time.
bool ServerAnswers();

/// With the door held, as one of the program's clients opens or closes.
void Opened();
void Closed();
/// With the door held: how many of the program's clients are open, also on a server that has gone.
int OpenCount();

} // namespace DJackClients

} // namespace marrowfen
