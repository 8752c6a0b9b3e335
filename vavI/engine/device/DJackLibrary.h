#pragma once

#include <string>

struct _jack_client; // libjack's client, as its own header names it

namespace marrowfen {

/// What DAudioDeviceList calls the devices that PipeWire plays and records on by default, through its JACK interface.
inline constexpr char kPipeWireDeviceName[] = "PipeWire (JACK)";

/// The program speaks to a JACK server through whichever libjack the system loaded for it. On a PipeWire desktop that
/// is jackd's library, which finds no server there; PipeWire's own library, which Debian's pipewire-jack keeps apart
/// from the system's, serves the program at the graph's pace with the ports' own latencies.
namespace DJackLibrary {

/// Before anything else in main, while the process has one thread: starts the program again on PipeWire's library
/// when PipeWire is the session's sound server, and returns otherwise. A jackd server keeps its road, also one that
/// hangs (whose knock is left waiting on a thread of its own), as does a system without PipeWire's library. A session whose runtime folder is there counts as PipeWire's even before
/// PipeWire has started, so that it is taken up when it comes.
void ChooseAtStart(char* argv[]);

/// Whether the library in use is PipeWire's.
bool IsPipeWires();

/// On PipeWire's library: the JACK clients of the graph's default output and of its default input, which may be the
/// same. Empty names elsewhere, or when PipeWire has no such device.
struct DefaultClients {
    std::string output;
    std::string input;
};
DefaultClients PipeWireDefaults(_jack_client* client);

} // namespace DJackLibrary

} // namespace marrowfen
