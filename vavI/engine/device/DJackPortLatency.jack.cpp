#include "engine/device/DJackPortLatency.h"

#include <jack/jack.h>

#include <algorithm>
#include <vector>

namespace marrowfen {

namespace {

constexpr char kLatencyClientName[] = JUCE_JACK_CLIENT_NAME " latency";

/// The largest latency that any of the ports declares in that direction.
int LargestLatency(const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
{
    jack_nframes_t largest = 0;
    for (jack_port_t* port : ports) {
        jack_latency_range_t range{};
        jack_port_get_latency_range(port, mode, &range);
        largest = std::max(largest, range.max);
    }
    return static_cast<int>(largest);
}

} // namespace

struct DJackPortLatency::Ports {
    explicit Ports(jack_client_t* client) : client(client) {}
    ~Ports() { jack_client_close(client); }

    /// The client's ports that send, or those that receive.
    std::vector<jack_port_t*> Find(const std::string& clientName, unsigned long direction) const
    {
        std::vector<jack_port_t*> found;
        const std::string prefix = clientName + ':';
        if (const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction)) {
            for (const char** name = names; *name; ++name)
                if (std::string_view(*name).starts_with(prefix))
                    found.push_back(jack_port_by_name(client, *name));
            jack_free(names);
        }
        return found;
    }

    /// It has no ports and no process callback, so a JACK server leaves it out of its cycles. It is active all the
    /// same, since PipeWire's JACK library keeps the latencies of other clients' ports up to date only for a client
    /// that is.
    jack_client_t* client;
    std::vector<jack_port_t*> capture;
    std::vector<jack_port_t*> playback;
};

std::unique_ptr<DJackPortLatency> DJackPortLatency::Of(const std::string& captureClient,
                                                       const std::string& playbackClient)
{
    jack_client_t* client = jack_client_open(kLatencyClientName, JackNoStartServer, nullptr);
    if (!client)
        return nullptr;
    auto ports = std::make_unique<Ports>(client);
    ports->capture = ports->Find(captureClient, JackPortIsOutput);
    ports->playback = ports->Find(playbackClient, JackPortIsInput);
    if (ports->capture.empty() && ports->playback.empty())
        return nullptr;
    jack_activate(client);
    return std::unique_ptr<DJackPortLatency>(new DJackPortLatency(std::move(ports)));
}

DJackPortLatency::DJackPortLatency(std::unique_ptr<Ports> ports) : mPorts(std::move(ports)) {}

DJackPortLatency::~DJackPortLatency() = default;

int DJackPortLatency::Capture() const
{
    return LargestLatency(mPorts->capture, JackCaptureLatency);
}

int DJackPortLatency::Playback() const
{
    return LargestLatency(mPorts->playback, JackPlaybackLatency);
}

} // namespace marrowfen
