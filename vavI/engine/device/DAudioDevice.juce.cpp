#include "engine/device/DAudioDevice.h"

#include "engine/device/DAlsaDuplexDevice.h"
#include "engine/device/DJackClients.h"
#include "engine/device/DJackDuplexDevice.h"
#include "engine/device/DJackLibrary.h"
#include "engine/device/DJackPortLatency.h"
#include "engine/device/DPulseDuplexDevice.h"
#include "engine/device/DServerCalls.h"
#include "foundation/DException.h"
#include "foundation/Format.h"

#include <jack/jack.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace marrowfen {

namespace {

constexpr char kJackType[] = "JACK";
constexpr char kPipeWire[] = "PipeWire";
constexpr char kPulseAudio[] = "PulseAudio";
constexpr const char* kSoundServers[] = {kPipeWire, kPulseAudio};

/// ALSA's sound servers and converters claim at least this many channels, and fold them all down to what is there.
constexpr int kMadeUpChannelCount = 32;
/// More frames than a callback brings.
constexpr int kMostCallbackFrames = 8192;

/// ALSA names a sound server's devices after it: "Default ALSA Output (currently PipeWire Media Server)".
bool NamesASoundServer(const juce::String& name)
{
    return std::ranges::any_of(kSoundServers, [&](const char* server) { return name.contains(server); });
}

/// JUCE hands a callback only the channels that are active, packed together, and a JACK client's are active only while
/// their ports are connected. The engine knows a channel by its place on the device, so this puts each back in its
/// place; one that is left out reads silence, or plays into a buffer that nobody hears.
template <class Sample>
class ChannelPlaces {
public:
    /// Not while a callback may run.
    void Prepare(const juce::BigInteger& active, size_t count, std::vector<float>& standIn)
    {
        mPacked.assign(count, -1);
        int packed = 0;
        for (size_t channel = 0; channel < count; ++channel)
            if (active[static_cast<int>(channel)])
                mPacked[channel] = packed++;
        mChannels.assign(count, standIn.data());
        mStandIn = standIn.data();
    }

    Sample* const* Spread(Sample* const* packed, int packedCount)
    {
        for (size_t channel = 0; channel < mChannels.size(); ++channel) {
            const int index = mPacked[channel];
            mChannels[channel] = index >= 0 && index < packedCount ? packed[index] : mStandIn;
        }
        return mChannels.data();
    }
    int Count() const { return static_cast<int>(mChannels.size()); }

private:
    std::vector<int> mPacked; // For each channel of the device, its index among the active ones, or -1.
    std::vector<Sample*> mChannels;
    float* mStandIn = nullptr;
};

/// JUCE's ALSA devices. JUCE's JACK device never closes its client once the server has gone, so a JACK device is one of
/// our own.
class JuceDevice : public DAudioDevice, private juce::AudioIODeviceCallback {
public:
    JuceDevice(std::unique_ptr<juce::AudioIODevice> device, std::string name)
        : mDevice(std::move(device)), mName(std::move(name))
    {
    }
    ~JuceDevice() override { mDevice->close(); }

    std::vector<std::string> InputChannelNames() const override { return Usable(mDevice->getInputChannelNames()); }
    std::vector<std::string> OutputChannelNames() const override { return Usable(mDevice->getOutputChannelNames()); }
    int DefaultBufferSize() const override { return mDevice->getDefaultBufferSize(); }
    bool TakesTheBufferSizeAskedFor() const override { return true; }
    bool IsSoundServer() const override { return NamesASoundServer(mDevice->getName()); }
    bool IsOpen() const override { return mDevice->isOpen(); }
    int CurrentBufferSize() const override { return mDevice->getCurrentBufferSizeSamples(); }
    int InputLatency() const override { return mDevice->getInputLatencyInSamples(); }
    int OutputLatency() const override { return mDevice->getOutputLatencyInSamples(); }

    std::vector<int> BufferSizes() const override
    {
        const juce::Array<int> sizes = mDevice->getAvailableBufferSizes();
        return {sizes.begin(), sizes.end()};
    }

    void Open(float sampleRate, int bufferSize) override
    {
        CheckSampleRate(sampleRate);
        const juce::String error = mDevice->open(FirstBits(InputChannelNames().size()),
                                                 FirstBits(OutputChannelNames().size()), sampleRate, bufferSize);
        if (error.isNotEmpty())
            Fail(error.toStdString());
    }

    void Start(DAudioDeviceCallback& callback) override
    {
        mCallback = &callback;
        mDevice->start(this);
        if (!mDevice->isPlaying())
            Fail("it did not start");
    }
    void Stop() override { mDevice->stop(); }

private:
    static juce::BigInteger FirstBits(size_t count)
    {
        juce::BigInteger bits;
        bits.setRange(0, static_cast<int>(count), true);
        return bits;
    }

    /// Opening every made-up channel would bury our pair in a down-mix of silence, so such a device counts as stereo.
    std::vector<std::string> Usable(const juce::StringArray& channels) const
    {
        const bool converts = !mDevice->getName().contains("Direct hardware");
        const int count = converts && channels.size() >= kMadeUpChannelCount ? 2 : channels.size();
        std::vector<std::string> names;
        for (int index = 0; index < count; ++index)
            names.push_back(channels[index].toStdString());
        return names;
    }

    /// JUCE opens a device at whatever rate it can get, and says nothing.
    void CheckSampleRate(double sampleRate) const
    {
        const juce::Array<double> rates = mDevice->getAvailableSampleRates();
        if (rates.isEmpty())
            Fail("it is busy, or no longer there");
        if (!rates.contains(sampleRate))
            Fail(Format("it runs at %.0f Hz, and Fretgrove needs %.0f Hz", rates.getFirst(), sampleRate));
    }

    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw DException("The audio device \"" + mName + "\" could not be opened: " + reason);
    }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int inputCount, float* const* outputs,
                                          int outputCount, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        RefuseToBeKilled();
        // Blocks longer than were prepared for go as JUCE packs them.
        if (frames > static_cast<int>(mSilence.size()))
            return mCallback->audioDeviceIOCallback(inputs, inputCount, outputs, outputCount, frames);
        mCallback->audioDeviceIOCallback(mInputs.Spread(inputs, inputCount), mInputs.Count(),
                                         mOutputs.Spread(outputs, outputCount), mOutputs.Count(), frames);
    }

    /// A sound server that stalls leaves ALSA's blocking read or write waiting for good, and JUCE cancels a thread that
    /// does not end within seconds of closing. The unwinding of a cancelled thread meets JUCE's own catch-all, which
    /// ends the process. A thread that stays stuck is better left where it is: it waits without spinning, on a stream
    /// that closing has taken from it.
    static void RefuseToBeKilled()
    {
        static thread_local const bool refused = pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr) == 0;
        (void)refused;
    }

    /// JUCE calls this before each start, also when it starts again after a change of connections.
    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        const size_t frames = std::max(kMostCallbackFrames, mDevice->getCurrentBufferSizeSamples());
        mSilence.assign(frames, 0.0f);
        mUnheard.assign(frames, 0.0f);
        mInputs.Prepare(mDevice->getActiveInputChannels(), InputChannelNames().size(), mSilence);
        mOutputs.Prepare(mDevice->getActiveOutputChannels(), OutputChannelNames().size(), mUnheard);
        mCallback->audioDeviceAboutToStart();
    }
    void audioDeviceStopped() override { mCallback->audioDeviceStopped(); }

    std::unique_ptr<juce::AudioIODevice> mDevice;
    const std::string mName;
    DAudioDeviceCallback* mCallback = nullptr;
    std::vector<float> mSilence;
    std::vector<float> mUnheard;
    ChannelPlaces<const float> mInputs;
    ChannelPlaces<float> mOutputs;
};

/// ALSA's own names for its devices, by the names that JUCE shows for them: their descriptions on one line.
std::map<juce::String, std::string> AlsaDeviceIds()
{
    std::map<juce::String, std::string> ids;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return ids;
    const auto hint = [](void* entry, const char* kind) {
        char* text = snd_device_name_get_hint(entry, kind);
        const juce::String value = juce::String::fromUTF8(text);
        std::free(text);
        return value;
    };
    for (void** entry = hints; *entry; ++entry) {
        const juce::String id = hint(*entry, "NAME");
        const juce::String description = hint(*entry, "DESC").replace("\n", "; ");
        ids.emplace(description.isEmpty() ? id : description, id.toStdString());
    }
    snd_device_name_free_hint(hints);
    return ids;
}

/// The input that belongs with an output. ALSA names the two sides of its default and PulseAudio devices differently.
juce::String MatchingInput(const juce::StringArray& inputs, const juce::String& output)
{
    if (inputs.contains(output))
        return output;
    return inputs[inputs.indexOf(output.replace("output", "input", true), true)];
}

} // namespace

struct DAudioDeviceList::Contents {
    /// Only the way to a device: a device object would keep a client on the JACK server.
    struct Entry {
        /// A JACK device that is only looked at needs no latency client.
        std::unique_ptr<DAudioDevice> Create(DJackLatencyClient* latencyClient = nullptr) const
        {
            if (pulse)
                return std::make_unique<DPulseDuplexDevice>(name);
            if (!alsaId.empty())
                return std::make_unique<DAlsaDuplexDevice>(alsaId, name);
            if (type->getTypeName() == kJackType)
                return CreateJackDevice(latencyClient);
            std::unique_ptr<juce::AudioIODevice> device(type->createDevice(output, input));
            if (!device)
                return nullptr;
            return std::make_unique<JuceDevice>(std::move(device), name);
        }

        std::unique_ptr<DAudioDevice> CreateJackDevice(DJackLatencyClient* latencyClient) const
        {
            const auto door = DJackClients::EnterDoor();
            if (latencyClient)
                latencyClient->AwaitDevicesClientsGone();
            auto device =
                std::make_unique<DJackDuplexDevice>(output.toStdString(), input.toStdString(), name, latencyClient);
            if (!device->HasClient())
                return nullptr;
            if (latencyClient)
                latencyClient->CountDevicesClient();
            return device;
        }

        juce::AudioIODeviceType* type;
        juce::String output;
        juce::String input;
        std::string name;
        /// For ALSA's way in to PipeWire, which a device of our own reads and writes.
        std::string alsaId;
        /// For ALSA's way in to PulseAudio, whose server a device of our own speaks to directly.
        bool pulse = false;
    };

    void Scan(std::unique_ptr<juce::AudioIODeviceType> type)
    {
        type->scanForDevices();
        const juce::StringArray outputs = type->getDeviceNames(false);
        const juce::StringArray inputs = type->getDeviceNames(true);
        const bool jack = type->getTypeName() == kJackType;
        const std::string suffix = jack ? kJackDeviceSuffix : "";
        const auto alsaIds = jack ? std::map<juce::String, std::string>() : AlsaDeviceIds();

        for (int index = 0; index < outputs.size(); ++index) {
            const juce::String& output = outputs[index];
            Entry entry{type.get(), output, MatchingInput(inputs, output), output.toStdString() + suffix, {}};
            // PulseAudio's plug-in reports delays that wander by hundreds of frames, too far to place a take by.
            if (const auto id = alsaIds.find(output); id != alsaIds.end() && output.contains(kPipeWire))
                entry.alsaId = id->second;
            entry.pulse = !jack && output.contains(kPulseAudio);
            if (!IsDuplex(entry))
                continue;
            if (index == type->getDefaultDeviceIndex(false))
                defaults.push_back(static_cast<int>(entries.size()));
            entries.push_back(entry);
        }
        types.push_back(std::move(type));
    }

    /// On PipeWire's JACK the graph's default output and input, whichever clients they are, are the device to try
    /// first.
    void AddPipeWiresDefault(juce::AudioIODeviceType& jack)
    {
        jack_client_t* client = jack_client_open("Fretgrove list", JackNoStartServer, nullptr);
        if (!client)
            return;
        const auto [output, input] = DJackLibrary::PipeWireDefaults(client);
        jack_client_close(client);
        const Entry entry{&jack, output, input, kPipeWireDeviceName};
        if (output.empty() || !IsDuplex(entry))
            return;
        defaults.insert(defaults.begin(), static_cast<int>(entries.size()));
        entries.push_back(entry);
    }

    static bool IsDuplex(const Entry& entry)
    {
        const auto device = entry.input.isEmpty() ? nullptr : entry.Create();
        return device && !device->InputChannelNames().empty() && !device->OutputChannelNames().empty();
    }

    /// Opened before the first JACK device that is used, and again after its server has gone.
    DJackLatencyClient* LatencyClientFor(const Entry& entry)
    {
        if (entry.type->getTypeName() != kJackType)
            return nullptr;
        if (!latencyClient || !latencyClient->IsConnected()) {
            latencyClient.reset();
            latencyClient = DJackLatencyClient::Open();
        }
        return latencyClient.get();
    }

    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    std::vector<Entry> entries;
    std::vector<int> defaults;
    std::unique_ptr<DJackLatencyClient> latencyClient;
};

DAudioDeviceList::DAudioDeviceList()
{
    // Without a user interface there is no message manager yet, and a JACK thread would make itself the message thread.
    static const juce::ScopedJuceInitialiser_GUI toolkit;

    // ALSA comes first: its default device is the way in to PipeWire and PulseAudio.
    using Type = juce::AudioIODeviceType;
    // A call that waits for a server that hangs keeps the contents that it fills to itself.
    const auto listAlsa = [this] {
        mContents = std::make_shared<Contents>();
        if (!AlsaServerCalls().Run([contents = mContents] {
                contents->Scan(std::unique_ptr<Type>(Type::createAudioIODeviceType_ALSA()));
            }))
            mContents = std::make_shared<Contents>();
    };
    listAlsa();
    // PipeWire's JACK interface is the server that did not answer through ALSA.
    const bool jackAnswered = (AlsaServerCalls().ServerAnswers() || !DJackLibrary::IsPipeWires()) &&
                              DJackClients::Ask([contents = mContents] {
        contents->Scan(std::unique_ptr<Type>(Type::createAudioIODeviceType_JACK()));
        contents->AddPipeWiresDefault(*contents->types.back());
    });
    if (!jackAnswered)
        listAlsa();
    if (mContents->defaults.empty() && !mContents->entries.empty())
        mContents->defaults.push_back(0);
}

DAudioDeviceList::~DAudioDeviceList() = default;

std::vector<std::string> DAudioDeviceList::Names() const
{
    std::vector<std::string> names;
    for (const Contents::Entry& entry : mContents->entries)
        names.push_back(entry.name);
    return names;
}

std::vector<int> DAudioDeviceList::Defaults() const
{
    return mContents->defaults;
}

std::unique_ptr<DAudioDevice> DAudioDeviceList::Create(int index) const
{
    const Contents::Entry& entry = mContents->entries.at(index);
    const std::string named = "The audio device \"" + entry.name + "\" ";
    // A device made after its caller has stopped waiting goes with the call.
    auto made = std::make_shared<std::unique_ptr<DAudioDevice>>();
    const bool jack = entry.type->getTypeName() == kJackType;
    const auto make = [contents = mContents, index, made, jack] {
        const Contents::Entry& madeEntry = contents->entries[index];
        *made = jack ? madeEntry.Create(contents->LatencyClientFor(madeEntry)) : madeEntry.Create();
    };
    if (!(jack ? DJackClients::Ask(make) : AlsaServerCalls().Run(make)))
        throw DException(named + "could not be opened: its server does not answer.");
    std::unique_ptr<DAudioDevice> device = std::move(*made);
    if (!device)
        throw DException(named + "is no longer there.");
    return device;
}

} // namespace marrowfen
