#include "engine/device/DJackDuplexDevice.h"

#include "engine/device/DJackCallback.h"
#include "engine/device/DJackClients.h"
#include "engine/device/DJackPortLatency.h"
#include "foundation/DException.h"
#include "foundation/Format.h"

#include <jack/jack.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

namespace marrowfen {

struct DJackDuplexDevice::Link {
    /// Behind the door of DJackClients.
    void Activate(const std::string& captureClient, const std::vector<std::string>& inputNames,
                  const std::string& playbackClient, const std::vector<std::string>& outputNames)
    {
        if (jack_activate(client) != 0)
            return;
        active = true;
        // A connection that the server refuses leaves that channel silent, as an unplugged cable would.
        for (size_t channel = 0; channel < inputPorts.size(); ++channel)
            jack_connect(client, (captureClient + ':' + inputNames[channel]).c_str(),
                         jack_port_name(inputPorts[channel]));
        for (size_t channel = 0; channel < outputPorts.size(); ++channel)
            jack_connect(client, jack_port_name(outputPorts[channel]),
                         (playbackClient + ':' + outputNames[channel]).c_str());
    }

    /// Behind the door of DJackClients.
    void Close()
    {
        if (active && !serverGone)
            jack_deactivate(client);
        jack_client_close(client);
        DJackClients::Closed();
    }

    void RegisterPorts(size_t inputs, size_t outputs)
    {
        for (size_t channel = 1; channel <= inputs; ++channel)
            inputPorts.push_back(jack_port_register(client, ("in_" + std::to_string(channel)).c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (size_t channel = 1; channel <= outputs; ++channel)
            outputPorts.push_back(jack_port_register(client, ("out_" + std::to_string(channel)).c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        // A port that the server refused has no buffer to give; the cycle leaves it out.
        std::erase(inputPorts, nullptr);
        std::erase(outputPorts, nullptr);
        inputBuffers.resize(inputPorts.size());
        outputBuffers.resize(outputPorts.size());
    }

    /// Stops calling, and tells the callback so, when it was calling.
    void Detach()
    {
        DAudioDeviceCallback* former = nullptr;
        {
            const std::lock_guard lock(callbackLock);
            former = std::exchange(callback, nullptr);
        }
        if (former)
            former->audioDeviceStopped();
    }

    static int Process(uint32_t frames, void* self)
    {
        return WithoutCancellation([&] { return static_cast<Link*>(self)->RunCycle(frames); });
    }

    /// One cycle of the server's, on its thread.
    int RunCycle(uint32_t frames)
    {
        for (size_t channel = 0; channel < inputPorts.size(); ++channel)
            inputBuffers[channel] = static_cast<const float*>(jack_port_get_buffer(inputPorts[channel], frames));
        for (size_t channel = 0; channel < outputPorts.size(); ++channel)
            outputBuffers[channel] = static_cast<float*>(jack_port_get_buffer(outputPorts[channel], frames));

        const std::lock_guard lock(callbackLock);
        if (callback) {
            callback->audioDeviceIOCallback(inputBuffers.data(), static_cast<int>(inputBuffers.size()),
                                            outputBuffers.data(), static_cast<int>(outputBuffers.size()),
                                            static_cast<int>(frames));
        } else {
            for (float* output : outputBuffers)
                std::memset(output, 0, frames * sizeof(float));
        }
        return 0;
    }

    /// On one of the library's threads. The client stays ours to close.
    static void HearShutdown(void* self)
    {
        WithoutCancellation([&] {
            auto& link = *static_cast<Link*>(self);
            link.serverGone = true;
            link.Detach();
        });
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputPorts;
    std::vector<jack_port_t*> outputPorts;
    std::atomic<bool> active = false;
    std::atomic<bool> serverGone = false;

    // Guards the callback, which the server's thread takes for each cycle: Stop waits for a cycle in progress.
    std::mutex callbackLock;
    DAudioDeviceCallback* callback = nullptr;
    // The server's thread's.
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
};

DJackDuplexDevice::DJackDuplexDevice(std::string playbackClient, std::string captureClient, std::string name,
                                     DJackLatencyClient* latencyClient)
    : mPlaybackClient(std::move(playbackClient)),
      mCaptureClient(std::move(captureClient)),
      mName(std::move(name)),
      mLatencyClient(latencyClient),
      mLink(std::make_shared<Link>())
{
    const auto door = DJackClients::EnterDoor();
    mLink->client = jack_client_open(JUCE_JACK_CLIENT_NAME, JackNoStartServer, nullptr);
    if (!mLink->client)
        return;
    DJackClients::Opened();
    jack_on_shutdown(mLink->client, &Link::HearShutdown, mLink.get());
    jack_set_process_callback(mLink->client, &Link::Process, mLink.get());
    mInputNames = PortsOf(mCaptureClient, JackPortIsOutput);
    mOutputNames = PortsOf(mPlaybackClient, JackPortIsInput);
    mLink->RegisterPorts(mInputNames.size(), mOutputNames.size());
}

/// A server that hangs leaves the client to close by itself once it answers, with the link that it calls.
DJackDuplexDevice::~DJackDuplexDevice()
{
    mLink->Detach();
    if (!mLink->client)
        return;
    const bool closed = DJackClients::Settle([link = mLink] { link->Close(); });
    // The latency client goes with a device whose server has gone, before anything of ours opens on a server that may
    // come in its place: jackd's library crashes closing a client of a server gone after it has opened clients of the
    // next.
    if (closed && mLink->serverGone && mLatencyClient)
        mLatencyClient->Close();
}

bool DJackDuplexDevice::HasClient() const
{
    return mLink->client != nullptr;
}

std::vector<std::string> DJackDuplexDevice::PortsOf(const std::string& client, unsigned long direction) const
{
    std::vector<std::string> names;
    const std::string prefix = client + ':';
    if (const char** ports = jack_get_ports(mLink->client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction)) {
        for (const char** port = ports; *port; ++port)
            if (std::string_view(*port).starts_with(prefix))
                names.emplace_back(*port + prefix.size());
        jack_free(ports);
    }
    return names;
}

std::vector<int> DJackDuplexDevice::BufferSizes() const
{
    const int size = CurrentBufferSize();
    return size > 0 ? std::vector<int>{size} : std::vector<int>{};
}

int DJackDuplexDevice::CurrentBufferSize() const
{
    return mLink->client && !mLink->serverGone ? static_cast<int>(jack_get_buffer_size(mLink->client)) : 0;
}

void DJackDuplexDevice::Open(float sampleRate, int)
{
    if (!mLink->client || mLink->serverGone)
        Fail("it is busy, or no longer there");
    const auto serverRate = static_cast<float>(jack_get_sample_rate(mLink->client));
    if (serverRate != sampleRate)
        Fail(Format("it runs at %.0f Hz, and Fretgrove needs %.0f Hz", serverRate, sampleRate));
    if (mLink->active)
        return;
    const bool answered =
        DJackClients::Ask([link = mLink, capture = mCaptureClient, inputs = mInputNames, playback = mPlaybackClient,
                           outputs = mOutputNames] { link->Activate(capture, inputs, playback, outputs); });
    if (!answered)
        Fail("its server does not answer");
    if (!mLink->active)
        Fail("its server refused to run it");
    // The server's ports declare the round trip; our own declare what the server passes on, to which some answer 0.
    if (mLatencyClient)
        mPortLatency = mLatencyClient->PortsOf(mCaptureClient, mPlaybackClient);
}

bool DJackDuplexDevice::IsOpen() const
{
    return mLink->active && !mLink->serverGone;
}

// Where the server's ports are out of reach, what our own ports declare.
int DJackDuplexDevice::InputLatency() const
{
    return mPortLatency ? mPortLatency->Capture() : LargestCaptureLatency(mLink->inputPorts);
}

int DJackDuplexDevice::OutputLatency() const
{
    return mPortLatency ? mPortLatency->Playback() : LargestPlaybackLatency(mLink->outputPorts);
}

void DJackDuplexDevice::Start(DAudioDeviceCallback& callback)
{
    if (!IsOpen())
        Fail("it did not start");
    {
        const std::lock_guard lock(mLink->callbackLock);
        if (mLink->callback == &callback)
            return;
    }
    callback.audioDeviceAboutToStart();
    DAudioDeviceCallback* former = nullptr;
    {
        const std::lock_guard lock(mLink->callbackLock);
        former = std::exchange(mLink->callback, &callback);
    }
    if (former)
        former->audioDeviceStopped();
}

void DJackDuplexDevice::Stop()
{
    mLink->Detach();
}

void DJackDuplexDevice::Fail(const std::string& reason) const
{
    throw DException("The audio device \"" + mName + "\" could not be opened: " + reason);
}

} // namespace marrowfen
