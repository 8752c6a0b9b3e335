#pragma once

#include <sys/types.h>

#include <string>

namespace marrowfen::test {

/// Replaces ALSA's whole configuration, for this process and those it starts. With an empty one there are no ALSA
/// devices, whatever sound cards the machine has.
void UseAlsaConfiguration(const std::string& text);

/// Leaves this process, and those it starts, without any audio device.
void HideAudioDevices();

/// How a server paces its cycles: waiting for every client, so that no sample is lost however busy the machine is, or
/// by the clock alone, as a desktop runs it, so that a client that is late makes an xrun.
enum class JackPacing { WaitsForClients, Clock };

/// A JACK server on the dummy back end. While it lives it is the only audio system that this process, and those it
/// starts, can see. Unless told otherwise, it waits for its clients.
///
/// A machine has room for only eight servers, so the constructor waits for a free slot. Throws when the server does
/// not come up. Declare it first in the test: threads that were started earlier cannot reach it, and its clients
/// must go before it does.
class JackServer {
public:
    explicit JackServer(int sampleRate = 44100, int bufferSize = 256, JackPacing pacing = JackPacing::WaitsForClients);
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    ~JackServer();

    /// The server's own two inputs and outputs, as the device bay lists them.
    static constexpr char kSystemDeviceName[] = "system (JACK)";

    /// Ends the server as a crash would.
    void Kill();
    /// Stops the server where it is, as a hung one would: its clients get no more cycles and no answers until Thaw.
    void Freeze();
    void Thaw();
    /// Brings a killed server back, at the size it had or at another.
    void Start();
    void Start(int bufferSize);

private:
    void TakeSlot();
    void End(int signal);

    const int mSampleRate;
    int mBufferSize;
    const JackPacing mPacing;
    std::string mName;
    int mSlotFile = -1;
    pid_t mProcess = 0;
};

} // namespace marrowfen::test
