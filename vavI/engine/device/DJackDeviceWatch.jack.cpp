#include "engine/device/DJackDeviceWatch.h"

#include "engine/device/DAudioDevice.h"
#include "engine/device/DJackClients.h"
#include "engine/device/DJackLibrary.h"
#include "engine/device/DJackPortLatency.h"
#include "engine/device/DServerCalls.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <memory>
#include <optional>
#include <set>

namespace marrowfen {

namespace {

constexpr int64_t kLookMicroseconds = 500'000;
constexpr char kWatchClientName[] = "Fretgrove watch";
/// What the watch lists for ALSA's default device when it opens: the list's own name for it depends on the server.
constexpr char kAlsaDefault[] = "ALSA default";

/// What a look at the JACK server finds.
struct JackLook {
    /// The device names of the server's clients that have audio ports, as DAudioDeviceList would give them; empty when
    /// no server runs. Which of them have both inputs and outputs is left to the list, which must open each to find
    /// out.
    std::set<std::string> devices;
    /// PipeWire answers, as a JACK server and through ALSA's default device, some moments before its session manager
    /// has given it a card: a device taken up from a graph without a single audio port would play into nothing.
    bool awaitsACard = false;
};

JackLook LookThrough(jack_client_t* client)
{
    JackLook look;
    if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0)) {
        for (const char** port = ports; *port; ++port) {
            const std::string name = *port;
            const std::string owner = name.substr(0, name.find(':'));
            if (owner != JUCE_JACK_CLIENT_NAME)
                look.devices.insert(owner + kJackDeviceSuffix);
        }
        jack_free(ports);
    }
    if (!DJackLibrary::PipeWireDefaults(client).output.empty())
        look.devices.insert(kPipeWireDeviceName);
    look.awaitsACard = look.devices.empty() && DJackLibrary::IsPipeWires();
    return look;
}

/// Behind the door, so nothing while a client of ours comes or goes. While one of ours is on a server, the look goes
/// through the device list's latency client; a client of the watch's own would be one more to come and go beside the
/// devices', and one of a server that has gone must be closed before anything of ours opens on the server that comes in
/// its place.
std::optional<JackLook> LookBehindTheDoor()
{
    if (jack_client_t* ours = DJackLatencyClient::Connected())
        return LookThrough(ours);
    if (DJackClients::OpenCount() > 0)
        return std::nullopt;
    jack_client_t* client = jack_client_open(kWatchClientName, JackNoStartServer, nullptr);
    if (!client)
        return JackLook{};
    const JackLook look = LookThrough(client);
    jack_client_close(client);
    return look;
}

/// A server that hangs lists nothing, as one that has gone: what it lists when it answers again is a change.
std::optional<JackLook> LookAtJack()
{
    auto look = std::make_shared<std::optional<JackLook>>();
    if (!DJackClients::Ask([look] { *look = LookBehindTheDoor(); }))
        return JackLook{};
    return *look;
}

bool AlsaDefaultOpens()
{
    snd_pcm_t* device = nullptr;
    if (snd_pcm_open(&device, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) != 0)
        return false;
    snd_pcm_close(device);
    return true;
}

/// What is there now, as far as a look for that name needs to know; nothing when the look must wait.
std::optional<std::set<std::string>> ListDevices(const std::string& name)
{
    const bool isJackDevice = DJackDeviceWatch::IsJackDeviceName(name);
    // ALSA's default device opens on a sound server that hangs, and would only be taken up to hang with it.
    if (!isJackDevice && !AlsaServerCalls().ServerAnswers())
        return std::nullopt;
    JackLook look;
    if (name.empty() || isJackDevice) {
        std::optional<JackLook> jack = LookAtJack();
        if (!jack)
            return std::nullopt;
        look = std::move(*jack);
    } else if (DJackLibrary::IsPipeWires()) {
        // PipeWire is that server, and its JACK interface tells whether it answers.
        LookAtJack();
        if (!DJackClients::ServerAnswers())
            return std::nullopt;
    }
    if (look.awaitsACard)
        return std::set<std::string>();
    if (!isJackDevice && AlsaDefaultOpens())
        look.devices.insert(kAlsaDefault);
    return look.devices;
}

} // namespace

DJackDeviceWatch::DJackDeviceWatch() : mHangs(DJackClients::Hangs() + AlsaServerCalls().Hangs())
{
    // Without a server libjack would say so on the standard error at every look.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
}

DJackDeviceWatch::~DJackDeviceWatch()
{
    Stop();
}

bool DJackDeviceWatch::IsJackDeviceName(const std::string& name)
{
    return name.ends_with(kJackDeviceSuffix);
}

void DJackDeviceWatch::LookFor(const std::string& name, Start start, Arrival arrived)
{
    const std::lock_guard guard(mMutex);
    EndLook();
    // What a server that hangs now lists once it answers was never tried, nor what one that has hung since the look
    // before lists: it may have answered again just after the device failed on it.
    const int hangs = DJackClients::Hangs() + AlsaServerCalls().Hangs();
    const bool hung = !DJackClients::ServerAnswers() || !AlsaServerCalls().ServerAnswers() || hangs != mHangs;
    mHangs = hangs;
    mThread = std::make_unique<DThread>("jack watch", [this, name, start, hung, arrived = std::move(arrived)] {
        Watch(name, start, hung, arrived);
    });
}

void DJackDeviceWatch::Stop()
{
    const std::lock_guard guard(mMutex);
    EndLook();
}

void DJackDeviceWatch::EndLook()
{
    if (!mThread)
        return;
    mThread->Terminate();
    mWakeUp.Signal();
    mThread.reset();
}

void DJackDeviceWatch::Watch(const std::string& name, Start start, bool untried, const Arrival& arrived)
{
    const auto lists = [&](const std::set<std::string>& devices) {
        return name.empty() || !IsJackDeviceName(name) ? !devices.empty() : devices.contains(name);
    };
    std::optional<std::set<std::string>> previous;
    if (untried)
        previous.emplace();
    while (!DThread::StopRequested()) {
        if (std::optional<std::set<std::string>> devices = ListDevices(name)) {
            const bool changed = previous ? *devices != *previous : start == Start::Now;
            if (changed && lists(*devices))
                return arrived();
            previous = std::move(devices);
        }
        mWakeUp.WaitFor(kLookMicroseconds);
    }
}

} // namespace marrowfen
