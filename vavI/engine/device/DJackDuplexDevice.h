#pragma once

#include "engine/device/DAudioDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DJackLatencyClient;
class DJackPortLatency;

/// A client of ours on a JACK server, with a port for each port of the client that it records from and of the one that
/// it plays to, which may be the same one, connected to those when it opens. It runs at whatever size and rate the
/// server has, and is called on the server's own thread.
///
/// A server that goes away ends the client's cycles and says so once. The client is ours to close all the same, and it
/// is closed as the device goes: what the library keeps for a client it is never told to close (a thread, a socket,
/// its memory) stays with the process for good, on each server that dies.
class DJackDuplexDevice : public DAudioDevice {
public:
    /// Opens the client at once, so that the channels can be listed: within a call of DJackClients, since the server
    /// may hang. Its latencies are read through the list's latency client, if it has one, which must outlive the
    /// device.
    DJackDuplexDevice(std::string playbackClient, std::string captureClient, std::string name,
                      DJackLatencyClient* latencyClient);
    ~DJackDuplexDevice() override;

    /// False when no server answered.
    bool HasClient() const;

    std::vector<std::string> InputChannelNames() const override { return mInputNames; }
    std::vector<std::string> OutputChannelNames() const override { return mOutputNames; }
    std::vector<int> BufferSizes() const override;
    int DefaultBufferSize() const override { return CurrentBufferSize(); }
    bool TakesTheBufferSizeAskedFor() const override { return false; }
    bool IsSoundServer() const override { return false; }

    void Open(float sampleRate, int bufferSize) override;
    bool IsOpen() const override;
    int CurrentBufferSize() const override;
    int InputLatency() const override;
    int OutputLatency() const override;

    void Start(DAudioDeviceCallback& callback) override;
    void Stop() override;

private:
    /// What the server's threads and the calls to the server share with the device, which may outlive it: a call that
    /// waits for a server that hangs ends only when the server answers.
    struct Link;

    /// The ports of that client that send, or those that receive, by their short names.
    std::vector<std::string> PortsOf(const std::string& client, unsigned long direction) const;
    [[noreturn]] void Fail(const std::string& reason) const;

    const std::string mPlaybackClient;
    const std::string mCaptureClient;
    const std::string mName;
    DJackLatencyClient* const mLatencyClient;
    const std::shared_ptr<Link> mLink;
    std::vector<std::string> mInputNames;
    std::vector<std::string> mOutputNames;
    std::unique_ptr<DJackPortLatency> mPortLatency;
};

} // namespace marrowfen
