#pragma once

#include <mutex>

namespace marrowfen {

/// jackd's library keeps one lock and one table of clients for a process (see DJackLatencyClient), so the program's
/// clients on a JACK server open and close one at a time, each behind this door, and the device watch looks only while
/// no other is coming or going. Any thread; the thread that holds the door may enter it again.
namespace DJackClients {

[[nodiscard]] std::unique_lock<std::recursive_mutex> EnterDoor();

/// With the door held, as one of the program's clients opens or closes.
void Opened();
void Closed();
/// With the door held: how many of the program's clients are open, also on a server that has gone.
int OpenCount();

} // namespace DJackClients

} // namespace marrowfen
