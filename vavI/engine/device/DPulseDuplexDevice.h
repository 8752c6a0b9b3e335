#pragma once

#include "engine/device/DSoundServerDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace marrowfen {

/// A PulseAudio server's playback and record streams, each on a connection of its own, spoken to directly, read and
/// written by a thread of our own.
///
/// ALSA's plug-in for this server reports delays that its library interpolates between the server's timing updates,
/// which come at most every 1.5 s, and they wander by hundreds of frames in between. The round trip is therefore taken
/// from the server's own timing, asked for afresh every few milliseconds: where its graph took the last frame of the
/// playback stream, and where it put the last frame of the record stream, at the moment each answer was made, plus
/// what the server says its sink and source hold. PipeWire's server of this kind says that they hold nothing, where a
/// frame still spends one cycle of its graph on the way; that cycle is its quantum, the step by which the playback
/// stream's read position moves, and is measured as it runs.
///
/// The server takes or gives a whole quantum at once, which another program may raise at any moment to 2048 frames or
/// more. The playback queue starts at a few periods; once the quantum has risen it grows by a few quanta, and what it
/// holds beyond its share is dropped once the quantum has shrunk, so that the round trip comes back down.
class DPulseDuplexDevice : public DSoundServerDevice {
public:
    /// `name` is the user's.
    explicit DPulseDuplexDevice(std::string name);
    ~DPulseDuplexDevice() override;

    void Open(float sampleRate, int bufferSize) override;
    bool IsOpen() const override;

    void Start(DAudioDeviceCallback& callback) override;
    void Stop() override;

    /// The server's timing, as it answered for both streams at once; positions in frames since the streams began.
    struct Timing {
        /// Where the server's graph has taken the playback stream to, and put the record stream to.
        int64_t played = 0;
        int64_t recorded = 0;
        /// What its sink holds, and its source, plus the time between the two answers, in frames.
        int64_t held = 0;
    };
    /// What the timings of a window of a fraction of a second say of the round trip, from where a frame lies in the
    /// playback stream to where it lies in the record stream, with `quantum` frames spent in the graph besides. False
    /// when the window held too few timings, or they disagree, as while the quantum changes.
    static bool RoundTripOf(const std::vector<Timing>& window, int64_t quantum, int64_t& roundTrip);
    /// The step by which the graph moves the playback stream: the smallest step between two timings. 0 if none moved.
    static int64_t QuantumOf(const std::vector<Timing>& window);

private:
    struct Server;

    void Connect();
    void OpenStreams();
    void Close();
    void Run(DAudioDeviceCallback& callback);
    bool ReadPeriod();
    void WritePeriod();
    void WriteSilence(int64_t frames);
    int QueuedFrames() const;
    void Conclude();

    std::unique_ptr<Server> mServer;
    float mSampleRate = 0;
    std::thread mThread;
    std::atomic<bool> mStopping = false;

    // The device's thread's, under the server's lock.
    std::vector<float> mCaptured; // Interleaved, as it came.
    std::vector<float> mInterleaved;
    int64_t mRead = 0;
    int64_t mFramesToDrop = 0;
    int64_t mQuantum = 0;
    /// The largest quantum that the queue has grown for since it last shrank.
    int64_t mCarried = 0;
};

} // namespace marrowfen
