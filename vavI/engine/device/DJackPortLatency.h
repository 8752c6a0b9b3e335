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
///
/// The JACK library cancels a client's notification thread when it closes the client, and a thread cancelled while it
/// handles the news that another client has gone leaves the library's own lock held for good. So the two clients are
/// closed one after the other, each only once the other has heard of it: this one is opened before the device's
/// client and closed after it, once it has heard that client go.
class DJackPortLatency {
public:
    /// Of the client that the device records from and the one that it plays to, which may be the same. Null when there
    /// is no server, or neither client is on it.
    static std::unique_ptr<DJackPortLatency> Of(const std::string& captureClient, const std::string& playbackClient);
    ~DJackPortLatency();

    /// Once the device's client has been closed: waits until this client has heard it go, for a second or two at
    /// most. The device's client is the first client of the program's name that is opened after this one.
    void AwaitTheDevicesClientGone() const;

    /// In frames, the largest of those that its ports declare.
    int Capture() const;
    int Playback() const;

private:
    struct Ports;
    explicit DJackPortLatency(std::unique_ptr<Ports> ports);

    const std::unique_ptr<Ports> mPorts;
};

} // namespace marrowfen
