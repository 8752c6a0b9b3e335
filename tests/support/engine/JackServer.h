#pragma once

#include <sys/types.h>

#include <string>

namespace marrowfen::test {

/// Replaces ALSA's whole configuration, for this process and those it starts. With an empty one there are no ALSA
/// devices, whatever sound cards the machine has.
void UseAlsaConfiguration(const std::string& text);

/// Leaves this process, and those it starts, without any audio device.
void HideAudioDevices();

/// A JACK server on the dummy back end. While it lives it is the only audio system that this process, and those it
/// starts, can see. It waits for its clients, so no sample is lost however busy the machine is.
///
/// A machine has room for only eight servers, so the constructor waits for a free slot. Throws when the server does
/// not come up. Declare it first in the test: threads that were started earlier cannot reach it, and its clients
/// must go before it does.
class JackServer {
public:
    explicit JackServer(int sampleRate = 44100, int bufferSize = 256);
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    ~JackServer();

    /// The server's own two inputs and outputs, as the device bay lists them.
    static constexpr char kSystemDeviceName[] = "system (JACK)";

    /// Ends the server as a crash would.
    void Kill();
    /// Brings a killed server back.
    void Start();

private:
    void TakeSlot();
    void End(int signal);

    const int mSampleRate;
    const int mBufferSize;
    std::string mName;
    int mSlotFile = -1;
    pid_t mProcess = 0;
};

} // namespace marrowfen::test
