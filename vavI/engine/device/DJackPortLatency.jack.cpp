#include "engine/device/DJackPortLatency.h"

#include "engine/device/DJackCallback.h"
#include "engine/device/DJackClients.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace marrowfen {

namespace {

constexpr char kLatencyClientName[] = JUCE_JACK_CLIENT_NAME " latency";
constexpr std::string_view kDevicesClientName = JUCE_JACK_CLIENT_NAME;
/// Long enough for the news to reach a busy machine's notification thread; a device's client that never goes must not
/// hold up a new list of devices for longer. A device opens within a call to the server after this wait, so the wait
/// leaves the call time to open the device before its caller takes the server for hung.
constexpr auto kGoneNewsTimeout = std::chrono::microseconds(DJackClients::kAnswerMicroseconds / 2);

/// A server names a second client of the same name "Fretgrove-01", and so on.
bool IsADevicesName(std::string_view name)
{
    if (!name.starts_with(kDevicesClientName))
        return false;
    const std::string_view rest = name.substr(kDevicesClientName.size());
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' && rest.find_first_not_of("0123456789", 1) == rest.npos);
}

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

struct DJackLatencyClient::Client {
    /// It has no ports and no process callback, so a JACK server leaves it out of its cycles. It is active all the
    /// same, since PipeWire's JACK library keeps the latencies of other clients' ports up to date only for a client
    /// that is.
    explicit Client(jack_client_t* client) : client(client)
    {
        jack_set_client_registration_callback(client, &Client::HearClient, this);
        jack_on_shutdown(client, &Client::HearShutdown, this);
        jack_activate(client);
    }

    /// Behind the door of DJackClients.
    void Close()
    {
        jack_client_t* closing = nullptr;
        {
            const std::scoped_lock lock(newsLock);
            closing = std::exchange(client, nullptr);
        }
        jack_client_close(closing);
        DJackClients::Closed();
        if (sConnected == this)
            sConnected = nullptr;
    }

    /// News that a server which hangs does not send.
    void AwaitDevicesClientsGone()
    {
        if (!DJackClients::ServerAnswers())
            return;
        std::unique_lock lock(newsLock);
        news.wait_for(lock, kGoneNewsTimeout, [&] { return serverGone || devicesClientsGone >= devicesClients; });
    }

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

    /// On the notification thread, once the library has taken in the news itself.
    static void HearClient(const char* name, int registered, void* self)
    {
        if (registered || !IsADevicesName(name))
            return;
        WithoutCancellation([self] {
            auto& client = *static_cast<Client*>(self);
            const std::scoped_lock lock(client.newsLock);
            ++client.devicesClientsGone;
            client.news.notify_all();
        });
    }
    static void HearShutdown(void* self)
    {
        WithoutCancellation([self] {
            auto& client = *static_cast<Client*>(self);
            const std::scoped_lock lock(client.newsLock);
            client.serverGone = true;
            client.news.notify_all();
        });
    }

    jack_client_t* client;
    std::mutex newsLock;
    std::condition_variable news;
    int devicesClients = 0;
    int devicesClientsGone = 0;
    bool serverGone = false;
};

struct DJackPortLatency::Ports {
    std::vector<jack_port_t*> capture;
    std::vector<jack_port_t*> playback;
};

std::unique_ptr<DJackLatencyClient> DJackLatencyClient::Open()
{
    const auto door = DJackClients::EnterDoor();
    jack_client_t* client = jack_client_open(kLatencyClientName, JackNoStartServer, nullptr);
    if (!client)
        return nullptr;
    DJackClients::Opened();
    auto opened = std::make_shared<Client>(client);
    sConnected = opened.get();
    return std::unique_ptr<DJackLatencyClient>(new DJackLatencyClient(std::move(opened)));
}

jack_client_t* DJackLatencyClient::Connected()
{
    if (!sConnected)
        return nullptr;
    const std::scoped_lock lock(sConnected->newsLock);
    return sConnected->serverGone ? nullptr : sConnected->client;
}

DJackLatencyClient::DJackLatencyClient(std::shared_ptr<Client> client) : mClient(std::move(client)) {}

DJackLatencyClient::~DJackLatencyClient()
{
    Close();
}

/// A server that hangs leaves the client to close by itself once it answers.
void DJackLatencyClient::Close()
{
    if (std::exchange(mClosed, true))
        return;
    mClient->AwaitDevicesClientsGone();
    DJackClients::Settle([client = mClient] { client->Close(); });
}

bool DJackLatencyClient::IsConnected() const
{
    const std::scoped_lock lock(mClient->newsLock);
    return mClient->client && !mClient->serverGone;
}

void DJackLatencyClient::AwaitDevicesClientsGone()
{
    mClient->AwaitDevicesClientsGone();
}

void DJackLatencyClient::CountDevicesClient()
{
    const std::scoped_lock lock(mClient->newsLock);
    ++mClient->devicesClients;
}

std::unique_ptr<DJackPortLatency> DJackLatencyClient::PortsOf(const std::string& captureClient,
                                                              const std::string& playbackClient) const
{
    if (!IsConnected())
        return nullptr;
    auto ports = std::make_unique<DJackPortLatency::Ports>();
    ports->capture = mClient->Find(captureClient, JackPortIsOutput);
    ports->playback = mClient->Find(playbackClient, JackPortIsInput);
    if (ports->capture.empty() && ports->playback.empty())
        return nullptr;
    return std::unique_ptr<DJackPortLatency>(new DJackPortLatency(std::move(ports)));
}

DJackPortLatency::DJackPortLatency(std::unique_ptr<Ports> ports) : mPorts(std::move(ports)) {}

DJackPortLatency::~DJackPortLatency() = default;

int DJackPortLatency::Capture() const
{
    return LargestCaptureLatency(mPorts->capture);
}

int DJackPortLatency::Playback() const
{
    return LargestPlaybackLatency(mPorts->playback);
}

int LargestCaptureLatency(const std::vector<jack_port_t*>& ports)
{
    return LargestLatency(ports, JackCaptureLatency);
}

int LargestPlaybackLatency(const std::vector<jack_port_t*>& ports)
{
    return LargestLatency(ports, JackPlaybackLatency);
}

} // namespace marrowfen
