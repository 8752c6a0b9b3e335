#include "support/engine/JackProbe.h"

#include "support/foundation/WaitUntil.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace marrowfen::test {

namespace {

/// More than the engine's largest block and the server's cycles around it.
constexpr size_t kLongestRoundTrip = 8192;
constexpr int kNotLooped = -1;
/// More than three minutes at the tests' rate: longer than any test or bench records between two clearings. Set aside
/// up front, since a vector that grows inside a cycle copies all it holds there, and the cycle comes too late.
constexpr size_t kRecordingCapacity = size_t{1} << 23;
/// The cable's length and a cycle, with room to spare.
constexpr size_t kCableFrames = size_t{1} << 15;
/// How many cycles at a new size run before the loopback tells the server its new latency, as a card's driver tells it
/// only once it has settled: every client's first cycles at that size come before.
constexpr int kCyclesBeforeAnnouncing = 16;

} // namespace

struct JackProbe::Client {
    struct Channel {
        jack_port_t* capture;
        jack_port_t* playback;
        std::vector<float> signal;
        std::vector<float> recording;
        /// What the cable carries: the newest frames heard, in a ring.
        std::vector<float> cable;
    };

    jack_port_t* Register(const std::string& name, unsigned long direction) const
    {
        const unsigned long physical =
            loopbackFrames == kNotLooped || !isCard ? 0 : JackPortIsPhysical | JackPortIsTerminal;
        return jack_port_register(jack, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, direction | physical, 0);
    }

    void Cycle(jack_nframes_t frames)
    {
        const std::lock_guard guard(mutex);
        for (Channel& channel : channels) {
            const auto* heard = static_cast<const float*>(jack_port_get_buffer(channel.playback, frames));
            Record(channel.recording, heard, frames);

            auto* played = static_cast<float*>(jack_port_get_buffer(channel.capture, frames));
            if (loopbackFrames == kNotLooped)
                std::fill_n(played, frames, 0.0f);
            else
                PlayBack(channel.cable, heard, played, frames);
            const size_t length = channel.signal.size();
            for (size_t frame = 0; frame < frames; ++frame) {
                const size_t index = looped && length > 0 ? (position + frame) % length : position + frame;
                played[frame] += index < length ? channel.signal[index] : 0.0f;
            }
        }
        position += frames;
        recordedFrames += frames;
        cableFrames += frames;
        if (cyclesToAnnouncement > 0 && --cyclesToAnnouncement == 0)
            announce.release();
    }

    /// Off the server's threads, since the server answers a request for new latencies only once it has asked every
    /// client for its own.
    void AnnounceEachNewSize()
    {
        for (announce.acquire(); !closing; announce.acquire()) {
            announcedCycle = jack_get_buffer_size(jack);
            if (isCard) {
                jack_recompute_total_latencies(jack);
            } else {
                DeclareLatency(JackCaptureLatency);
                DeclareLatency(JackPlaybackLatency);
            }
            ++announcements;
        }
    }

    void Record(std::vector<float>& recording, const float* heard, jack_nframes_t frames)
    {
        const size_t kept = std::min<size_t>(frames, recording.capacity() - recording.size());
        recording.insert(recording.end(), heard, heard + kept);
        recordingFull = recordingFull || kept < frames;
    }

    /// What went into the cable `loopbackFrames` ago comes out now.
    void PlayBack(std::vector<float>& cable, const float* heard, float* played, jack_nframes_t frames) const
    {
        const auto delay = static_cast<size_t>(loopbackFrames);
        for (size_t frame = 0; frame < frames; ++frame) {
            const size_t at = cableFrames + frame;
            cable[at % kCableFrames] = heard[frame];
            played[frame] = cable[(at + kCableFrames - delay) % kCableFrames];
        }
    }

    /// The converters' delay, split between the two directions as a card's is, and the cycle that the device waits
    /// for what we play on the capture side: the cycle as last announced, whatever the server asks meanwhile.
    void DeclareLatency(jack_latency_callback_mode_t mode) const
    {
        const jack_nframes_t cycle = announcedCycle;
        const auto converters = static_cast<jack_nframes_t>(loopbackFrames);
        jack_latency_range_t range;
        const jack_nframes_t captured = isCard ? converters / 2 : converters;
        range.min = range.max = mode == JackCaptureLatency ? cycle + captured : converters - captured;
        for (const Channel& channel : channels)
            jack_port_set_latency_range(mode == JackCaptureLatency ? channel.capture : channel.playback, mode, &range);
    }

    jack_client_t* jack = nullptr;
    std::mutex mutex;
    std::vector<Channel> channels;
    size_t position = 0;
    /// Since the recording was cleared, also those that did not fit.
    size_t recordedFrames = 0;
    bool recordingFull = false;
    size_t cableFrames = 0;
    bool looped = false;
    int loopbackFrames = kNotLooped;

    std::atomic<jack_nframes_t> announcedCycle = 0;
    std::atomic<int> cyclesToAnnouncement = 0;
    std::atomic<int> announcements = 0;
    std::atomic<bool> closing = false;
    std::counting_semaphore<> announce{0};
    std::thread announcer;
    /// Whether the probe stands for the card itself, rather than for a cable on another client's.
    bool isCard = true;
};

JackProbe::JackProbe(int channelCount) : JackProbe(channelCount, kNotLooped) {}

std::unique_ptr<JackProbe> JackProbe::Loopback(int converterFrames)
{
    return std::unique_ptr<JackProbe>(new JackProbe(2, converterFrames));
}

std::unique_ptr<JackProbe> JackProbe::Cable(int converterFrames)
{
    return std::unique_ptr<JackProbe>(new JackProbe(2, converterFrames, false));
}

JackProbe::JackProbe(int channelCount, int loopbackFrames, bool physical) : mClient(std::make_unique<Client>())
{
    mClient->loopbackFrames = loopbackFrames;
    mClient->isCard = physical;
    mClient->jack = jack_client_open("probe", JackNoStartServer, nullptr);
    if (!mClient->jack)
        throw std::runtime_error("The probe found no JACK server.");

    const std::lock_guard guard(mClient->mutex);
    for (int channel = 1; channel <= channelCount; ++channel) {
        Client::Channel& added = mClient->channels.emplace_back(
            Client::Channel{.capture = mClient->Register("capture_" + std::to_string(channel), JackPortIsOutput),
                            .playback = mClient->Register("playback_" + std::to_string(channel), JackPortIsInput)});
        added.recording.reserve(kRecordingCapacity);
        if (loopbackFrames != kNotLooped)
            added.cable.resize(kCableFrames);
    }
    const auto cycle = [](jack_nframes_t frames, void* client) {
        static_cast<Client*>(client)->Cycle(frames);
        return 0;
    };
    jack_set_process_callback(mClient->jack, cycle, mClient.get());
    if (loopbackFrames != kNotLooped && physical) {
        const auto declare = [](jack_latency_callback_mode_t mode, void* client) {
            static_cast<Client*>(client)->DeclareLatency(mode);
        };
        jack_set_latency_callback(mClient->jack, declare, mClient.get());
    }
    if (loopbackFrames != kNotLooped) {
        const auto resize = [](jack_nframes_t, void* client) {
            static_cast<Client*>(client)->cyclesToAnnouncement = kCyclesBeforeAnnouncing;
            return 0;
        };
        jack_set_buffer_size_callback(mClient->jack, resize, mClient.get());
        mClient->announcedCycle = jack_get_buffer_size(mClient->jack);
        mClient->announcer = std::thread([client = mClient.get()] { client->AnnounceEachNewSize(); });
    }
    jack_activate(mClient->jack);
    // PipeWire's libjack stalls a client that sets a latency from within its own latency callback while another of
    // its threads asks for new latencies, so a cable declares its own, from the announcer's thread.
    if (loopbackFrames != kNotLooped && !physical)
        mClient->announce.release();
}

JackProbe::~JackProbe()
{
    if (mClient->announcer.joinable()) {
        mClient->closing = true;
        mClient->announce.release();
        mClient->announcer.join();
    }
    jack_client_close(mClient->jack);
    const std::lock_guard lastCycleIsOver(mClient->mutex);
}

void JackProbe::Play(StereoSignal signal, int firstChannel, bool looped)
{
    const std::lock_guard guard(mClient->mutex);
    auto& channels = mClient->channels;
    for (Client::Channel& channel : channels)
        channel.signal.clear();
    channels.at(firstChannel).signal = std::move(signal.left);
    if (firstChannel + 1u < channels.size())
        channels[firstChannel + 1].signal = std::move(signal.right);
    mClient->position = 0;
    mClient->looped = looped;
}

void JackProbe::ClearRecording()
{
    const std::lock_guard guard(mClient->mutex);
    for (Client::Channel& channel : mClient->channels)
        channel.recording.clear();
    mClient->recordedFrames = 0;
    mClient->recordingFull = false;
}

size_t JackProbe::RecordedFrames() const
{
    const std::lock_guard guard(mClient->mutex);
    return mClient->recordedFrames;
}

StereoSignal JackProbe::Recording(int firstChannel) const
{
    const std::lock_guard guard(mClient->mutex);
    if (mClient->recordingFull)
        throw std::runtime_error("The probe's recording is full: clear it before what is to be heard.");
    const auto& channels = mClient->channels;
    const std::vector<float>& left = channels.at(firstChannel).recording;
    const bool hasRight = firstChannel + 1u < channels.size();
    return {left, hasRight ? channels[firstChannel + 1].recording : std::vector<float>(left.size())};
}

bool JackProbe::WaitForFrames(size_t frames) const
{
    const size_t wanted = RecordedFrames() + frames;
    return WaitUntil([&] { return RecordedFrames() >= wanted; });
}

StereoSignal JackProbe::RoundTrip(const StereoSignal& signal, int firstChannel)
{
    ClearRecording();
    Play(signal, firstChannel);
    if (!WaitForFrames(signal.Frames() + kLongestRoundTrip))
        throw std::runtime_error("The JACK server has stopped running cycles.");
    return Recording().Trimmed();
}

void JackProbe::SetServerBufferSize(int frames)
{
    const int announced = mClient->announcements;
    if (jack_set_buffer_size(mClient->jack, frames) != 0)
        throw std::runtime_error("The JACK server refused the buffer size.");
    if (mClient->loopbackFrames != kNotLooped && !WaitUntil([&] { return mClient->announcements > announced; }))
        throw std::runtime_error("The loopback did not announce its latency at the new size.");
}

} // namespace marrowfen::test
