#pragma once

#include "support/engine/StereoSignal.h"

#include <memory>
#include <string>

namespace marrowfen::test {

/// A client of the running JackServer that stands in for an audio interface: what it plays is the device's input, and
/// what the device is given it records. Its ports are "probe:capture_1", "probe:playback_1" and so on.
///
/// It records from its construction, and again from each ClearRecording, into room set aside for more than three
/// minutes, so that its cycles never wait for memory as a card's driver never does; past that, it keeps counting the
/// frames but no longer hears them, and Recording throws.
class JackProbe {
public:
    /// The probe, as the device bay lists it.
    static constexpr char kDeviceName[] = "probe (JACK)";

    explicit JackProbe(int channelCount = 2);
    /// The musician, with a cable from each output of the interface to the same input: what the probe hears, it plays
    /// back `converterFrames` later, and so one cycle later again for the device, which reads it in the next cycle.
    /// Its ports are physical and declare that round trip in their latency ranges, as a sound card's do, and after a
    /// change of size it announces the new one some cycles late, as a card's driver does. What it is told to Play, it
    /// plays on top. It records what it heard, as ever.
    static std::unique_ptr<JackProbe> Loopback(int converterFrames);
    /// The musician's cable on a card of another client, as on PipeWire, once its ports are connected: what it hears,
    /// it plays back `converterFrames` later, for the card's input to take in the next cycle. Its own ports are not
    /// physical: the card is the device. PipeWire passes a capture latency on through the card's input and no playback
    /// latency back through the monitor of its output, so it declares the whole round trip on its capture side. As a
    /// Loopback, it plays what it is told on top and records what it heard.
    static std::unique_ptr<JackProbe> Cable(int converterFrames);
    ~JackProbe();

    /// Plays on that channel and the next, if there is one, from the next cycle on. The others are silent.
    void Play(StereoSignal signal, int firstChannel = 0, bool looped = false);

    void ClearRecording();
    size_t RecordedFrames() const;
    /// That channel and the next; silence for one that the probe lacks.
    StereoSignal Recording(int firstChannel = 0) const;
    /// Waits until so many more frames have been recorded.
    [[nodiscard]] bool WaitForFrames(size_t frames) const;

    /// Clears the recording, plays the signal, and waits until it must have come back. Gives the recording of the
    /// first two channels, trimmed.
    StereoSignal RoundTrip(const StereoSignal& signal, int firstChannel = 0);

    /// Has the server change its buffer size, under the feet of every client. A loopback returns once it has announced
    /// its latency at the new size.
    void SetServerBufferSize(int frames);

private:
    JackProbe(int channelCount, int loopbackFrames, bool physical = true);

    struct Client;
    std::unique_ptr<Client> mClient;
};

} // namespace marrowfen::test
