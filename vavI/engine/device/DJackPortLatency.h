#pragma once

#include <memory>
#include <string>
#include <vector>

struct _jack_client; // libjack's client and port, as its own header names them
struct _jack_port;

namespace marrowfen {

class DJackPortLatency;

/// The program's own client on a JACK server, through which the latencies of the devices' ports are read: the audio
/// device's client is not ours to reach. One serves every device of a list, from before the first device's client
/// opens until the list goes, or the server does.
///
/// jackd's library cancels a client's notification thread as it closes the client, and a thread cancelled while it
/// takes in the news that another client came or went leaves the library's lock held for good: every later open or
/// close in the process then waits forever. It also keeps one table for all the clients of a process, so the news of a
/// client that went, taken in late, undoes what a new client has set up in the place that it left. So no client of
/// ours comes or goes while another of ours may still be taking in the news of the last: a device's client hears of
/// this one as it opens, and nothing of ours comes or goes while it lives; this one stays while devices come and go,
/// and each device's client opens, and this one closes, only once it has heard the device's client before go.
class DJackLatencyClient {
public:
    /// Null when there is no server.
    static std::unique_ptr<DJackLatencyClient> Open();
    /// With the door of DJackClients held: the client opened last, while it is open and its server is there, through
    /// which others may look at that server without a client of their own.
    static _jack_client* Connected();
    /// Closes it, if it is open.
    ~DJackLatencyClient();
    /// Once it has heard every device's client that was counted go.
    void Close();

    /// False once the server has gone, or it has been closed.
    bool IsConnected() const;
    /// For each device's client opened while this one lives, whose going this one must hear before the next comes.
    void CountDevicesClient();
    /// Until every device's client that was counted has been heard to go, for a few seconds at most.
    void AwaitDevicesClientsGone();

    /// Of the client that a device records from and the one that it plays to, which may be the same. Null when
    /// neither is on the server. This client must outlive what it gives.
    std::unique_ptr<DJackPortLatency> PortsOf(const std::string& captureClient,
                                              const std::string& playbackClient) const;

private:
    /// Shared with a call that closes it, which may outlive this one while a server hangs.
    struct Client;
    explicit DJackLatencyClient(std::shared_ptr<Client> client);

    /// The one that Connected gives. Guarded by the door of DJackClients.
    static inline Client* sConnected = nullptr;
    const std::shared_ptr<Client> mClient;
    bool mClosed = false;
};

/// The latencies that the ports of a JACK client declare: how long ago what its capture ports deliver came in, and how
/// long what its playback ports are given takes to be heard. A server changes them with its size, and tells the new
/// ones when it will, some cycles later; so they are read afresh at each call, which takes no lock and no call to the
/// server, and may come from the audio thread. They are read through the current latency-range API, which every
/// server fills.
class DJackPortLatency {
public:
    ~DJackPortLatency();

    /// In frames, the largest of those that its ports declare.
    int Capture() const;
    int Playback() const;

private:
    friend class DJackLatencyClient;
    struct Ports;
    explicit DJackPortLatency(std::unique_ptr<Ports> ports);

    const std::unique_ptr<Ports> mPorts;
};

/// In frames, the largest latency that any of these ports declares, of what they capture or of what they play.
int LargestCaptureLatency(const std::vector<_jack_port*>& ports);
int LargestPlaybackLatency(const std::vector<_jack_port*>& ports);

} // namespace marrowfen
