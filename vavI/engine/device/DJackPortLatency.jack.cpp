#include "engine/device/DJackPortLatency.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

namespace marrowfen {

namespace {

constexpr char kLatencyClientName[] = JUCE_JACK_CLIENT_NAME " latency";
constexpr char kDeviceClientName[] = JUCE_JACK_CLIENT_NAME;
/// Long enough for a busy server's notice; a client that never comes or goes must not hold up a change of device.
constexpr auto kGoneNoticeTimeout = std::chrono::seconds(2);

/// A server names a second client of the same name "Fretgrove-01", and so on.
bool IsTheDevicesName(std::string_view name)
{
    if (!name.starts_with(kDeviceClientName))
        return false;
    const std::string_view rest = name.substr(std::string_view(kDeviceClientName).size());
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' && rest.find_first_not_of("0123456789", 1) == rest.npos);
}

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

    /// On the client's notification thread, once the library has done with its own part of the news.
    static void HearClient(const char* name, int registered, void* self)
    {
        auto& ports = *static_cast<Ports*>(self);
        const std::scoped_lock lock(ports.noticeLock);
        if (registered && ports.deviceClient.empty() && IsTheDevicesName(name))
            ports.deviceClient = name;
        else if (!registered && !ports.deviceClient.empty() && ports.deviceClient == name)
            ports.deviceClientGone = true;
        ports.notice.notify_all();
    }
    static void HearShutdown(void* self)
    {
        auto& ports = *static_cast<Ports*>(self);
        const std::scoped_lock lock(ports.noticeLock);
        ports.serverGone = true;
        ports.notice.notify_all();
    }

    /// It has no ports and no process callback, so a JACK server leaves it out of its cycles. It is active all the
    /// same, since PipeWire's JACK library keeps the latencies of other clients' ports up to date only for a client
    /// that is.
    jack_client_t* client;
    std::vector<jack_port_t*> capture;
    std::vector<jack_port_t*> playback;

    std::mutex noticeLock;
    std::condition_variable notice;
    std::string deviceClient;
    bool deviceClientGone = false;
    bool serverGone = false;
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
    jack_set_client_registration_callback(client, &Ports::HearClient, ports.get());
    jack_on_shutdown(client, &Ports::HearShutdown, ports.get());
    jack_activate(client);
    return std::unique_ptr<DJackPortLatency>(new DJackPortLatency(std::move(ports)));
}

DJackPortLatency::DJackPortLatency(std::unique_ptr<Ports> ports) : mPorts(std::move(ports)) {}

DJackPortLatency::~DJackPortLatency() = default;

void DJackPortLatency::AwaitTheDevicesClientGone() const
{
    std::unique_lock lock(mPorts->noticeLock);
    mPorts->notice.wait_for(lock, kGoneNoticeTimeout, [&] { return mPorts->deviceClientGone || mPorts->serverGone; });
}

int DJackPortLatency::Capture() const
{
    return LargestLatency(mPorts->capture, JackCaptureLatency);
}

int DJackPortLatency::Playback() const
{
    return LargestLatency(mPorts->playback, JackPlaybackLatency);
}

} // namespace marrowfen
