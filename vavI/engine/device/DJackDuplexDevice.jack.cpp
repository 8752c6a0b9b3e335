#include "engine/device/DJackDuplexDevice.h"

#include "engine/device/DJackCallback.h"
#include "engine/device/DJackClients.h"
#include "engine/device/DJackPortLatency.h"
#include "foundation/DException.h"
#include "foundation/Format.h"

#include <jack/jack.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace marrowfen {

DJackDuplexDevice::DJackDuplexDevice(std::string playbackClient, std::string captureClient, std::string name,
                                     DJackLatencyClient* latencyClient)
    : mPlaybackClient(std::move(playbackClient)),
      mCaptureClient(std::move(captureClient)),
      mName(std::move(name)),
      mLatencyClient(latencyClient)
{
    const auto door = DJackClients::EnterDoor();
    mClient = jack_client_open(JUCE_JACK_CLIENT_NAME, JackNoStartServer, nullptr);
    if (!mClient)
        return;
    DJackClients::Opened();
    jack_on_shutdown(mClient, &DJackDuplexDevice::HearShutdown, this);
    jack_set_process_callback(mClient, &DJackDuplexDevice::Process, this);
    mInputNames = PortsOf(mCaptureClient, JackPortIsOutput);
    mOutputNames = PortsOf(mPlaybackClient, JackPortIsInput);
    RegisterPorts();
}

DJackDuplexDevice::~DJackDuplexDevice()
{
    Detach();
    if (!mClient)
        return;
    const auto door = DJackClients::EnterDoor();
    if (mActive && !mServerGone)
        jack_deactivate(mClient);
    jack_client_close(mClient);
    DJackClients::Closed();
    // The latency client goes with a device whose server has gone, before anything of ours opens on a server that may
    // come in its place: jackd's library crashes closing a client of a server gone after it has opened clients of the
    // next.
    if (mServerGone && mLatencyClient)
        mLatencyClient->Close();
}

std::vector<std::string> DJackDuplexDevice::PortsOf(const std::string& client, unsigned long direction) const
{
    std::vector<std::string> names;
    const std::string prefix = client + ':';
    if (const char** ports = jack_get_ports(mClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction)) {
        for (const char** port = ports; *port; ++port)
            if (std::string_view(*port).starts_with(prefix))
                names.emplace_back(*port + prefix.size());
        jack_free(ports);
    }
    return names;
}

void DJackDuplexDevice::RegisterPorts()
{
    for (size_t channel = 1; channel <= mInputNames.size(); ++channel)
        mInputPorts.push_back(jack_port_register(mClient, ("in_" + std::to_string(channel)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (size_t channel = 1; channel <= mOutputNames.size(); ++channel)
        mOutputPorts.push_back(jack_port_register(mClient, ("out_" + std::to_string(channel)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    // A port that the server refused has no buffer to give; the cycle leaves it out.
    std::erase(mInputPorts, nullptr);
    std::erase(mOutputPorts, nullptr);
    mInputBuffers.resize(mInputPorts.size());
    mOutputBuffers.resize(mOutputPorts.size());
}

std::vector<int> DJackDuplexDevice::BufferSizes() const
{
    const int size = CurrentBufferSize();
    return size > 0 ? std::vector<int>{size} : std::vector<int>{};
}

int DJackDuplexDevice::CurrentBufferSize() const
{
    return mClient && !mServerGone ? static_cast<int>(jack_get_buffer_size(mClient)) : 0;
}

void DJackDuplexDevice::Open(float sampleRate, int)
{
    if (!mClient || mServerGone)
        Fail("it is busy, or no longer there");
    const auto serverRate = static_cast<float>(jack_get_sample_rate(mClient));
    if (serverRate != sampleRate)
        Fail(Format("it runs at %.0f Hz, and Fretgrove needs %.0f Hz", serverRate, sampleRate));
    if (mActive)
        return;
    if (jack_activate(mClient) != 0)
        Fail("its server refused to run it");
    mActive = true;
    Connect();
    // The server's ports declare the round trip; our own declare what the server passes on, to which some answer 0.
    if (mLatencyClient)
        mPortLatency = mLatencyClient->PortsOf(mCaptureClient, mPlaybackClient);
}

/// A connection that the server refuses leaves that channel silent, as an unplugged cable would.
void DJackDuplexDevice::Connect()
{
    for (size_t channel = 0; channel < mInputPorts.size(); ++channel)
        jack_connect(mClient, (mCaptureClient + ':' + mInputNames[channel]).c_str(),
                     jack_port_name(mInputPorts[channel]));
    for (size_t channel = 0; channel < mOutputPorts.size(); ++channel)
        jack_connect(mClient, jack_port_name(mOutputPorts[channel]),
                     (mPlaybackClient + ':' + mOutputNames[channel]).c_str());
}

// Where the server's ports are out of reach, what our own ports declare.
int DJackDuplexDevice::InputLatency() const
{
    return mPortLatency ? mPortLatency->Capture() : LargestCaptureLatency(mInputPorts);
}

int DJackDuplexDevice::OutputLatency() const
{
    return mPortLatency ? mPortLatency->Playback() : LargestPlaybackLatency(mOutputPorts);
}

void DJackDuplexDevice::Start(DAudioDeviceCallback& callback)
{
    if (!IsOpen())
        Fail("it did not start");
    {
        const std::lock_guard lock(mCallbackLock);
        if (mCallback == &callback)
            return;
    }
    callback.audioDeviceAboutToStart();
    DAudioDeviceCallback* former = nullptr;
    {
        const std::lock_guard lock(mCallbackLock);
        former = std::exchange(mCallback, &callback);
    }
    if (former)
        former->audioDeviceStopped();
}

void DJackDuplexDevice::Stop()
{
    Detach();
}

void DJackDuplexDevice::Detach()
{
    DAudioDeviceCallback* former = nullptr;
    {
        const std::lock_guard lock(mCallbackLock);
        former = std::exchange(mCallback, nullptr);
    }
    if (former)
        former->audioDeviceStopped();
}

void DJackDuplexDevice::Fail(const std::string& reason) const
{
    throw DException("The audio device \"" + mName + "\" could not be opened: " + reason);
}

int DJackDuplexDevice::Process(uint32_t frames, void* self)
{
    return WithoutCancellation([&] { return static_cast<DJackDuplexDevice*>(self)->RunCycle(frames); });
}

int DJackDuplexDevice::RunCycle(uint32_t frames)
{
    for (size_t channel = 0; channel < mInputPorts.size(); ++channel)
        mInputBuffers[channel] = static_cast<const float*>(jack_port_get_buffer(mInputPorts[channel], frames));
    for (size_t channel = 0; channel < mOutputPorts.size(); ++channel)
        mOutputBuffers[channel] = static_cast<float*>(jack_port_get_buffer(mOutputPorts[channel], frames));

    const std::lock_guard lock(mCallbackLock);
    if (mCallback) {
        mCallback->audioDeviceIOCallback(mInputBuffers.data(), static_cast<int>(mInputBuffers.size()),
                                         mOutputBuffers.data(), static_cast<int>(mOutputBuffers.size()),
                                         static_cast<int>(frames));
    } else {
        for (float* output : mOutputBuffers)
            std::memset(output, 0, frames * sizeof(float));
    }
    return 0;
}

/// On one of the library's threads. The client stays ours to close.
void DJackDuplexDevice::HearShutdown(void* self)
{
    WithoutCancellation([&] {
        auto& device = *static_cast<DJackDuplexDevice*>(self);
        device.mServerGone = true;
        device.Detach();
    });
}

} // namespace marrowfen
