#pragma once

#include "engine/device/DServerCalls.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace marrowfen {

/// jackd's library keeps one lock and one table of clients for a process (see DJackLatencyClient), so the program's
/// clients on a JACK server open and close one at a time, each behind this door, and the device watch looks only while
/// no other is coming or going. Any thread; the thread that holds the door may enter it again.
///
/// What asks the server anything runs as a call behind the door, with the deadline of DServerCalls.
namespace DJackClients {

/// How long a caller waits for the server's answer.
inline constexpr int64_t kAnswerMicroseconds = DServerCalls::kAnswerMicroseconds;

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
/// How many times the server has stopped answering.
int Hangs();

/// With the door held, as one of the program's clients opens or closes.
void Opened();
void Closed();
/// With the door held: how many of the program's clients are open, also on a server that has gone.
int OpenCount();

} // namespace DJackClients

} // namespace marrowfen
