#pragma once

#include <memory>
#include <string>

namespace marrowfen {

/// The latencies that the ports of a JACK client declare: how long ago what its capture ports deliver came in, and how
/// long what its playback ports are given takes to be heard. A server changes them with its size, and tells the new
/// ones when it will, some cycles later; so they are read afresh at each call, which takes no lock and no call to the
/// server, and may come from the audio thread.
///
/// They are read through the current latency-range API, which every server fills, and through a client of our own:
/// the audio device's client is not ours to reach.
class DJackPortLatency {
public:
    /// Of the client that the device records from and the one that it plays to, which may be the same. Null when there
    /// is no server, or neither client is on it.
    static std::unique_ptr<DJackPortLatency> Of(const std::string& captureClient, const std::string& playbackClient);
    ~DJackPortLatency();

    /// In frames, the largest of those that its ports declare.
    int Capture() const;
    int Playback() const;

private:
    struct Ports;
    explicit DJackPortLatency(std::unique_ptr<Ports> ports);

    const std::unique_ptr<Ports> mPorts;
};

} // namespace marrowfen
