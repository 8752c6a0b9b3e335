#pragma once

#include "engine/device/DSoundServerDevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace marrowfen {

/// ALSA's way in to PipeWire, its plug-in, read and written by a thread of its own.
///
/// The server runs its graph in blocks of its own size, its quantum, which another program may raise at any moment
/// to 1024 frames or more, and it takes or gives a whole quantum at once. The ring that it plays from is therefore
/// far larger than our period, and what it holds is kept to a few periods beyond what the server takes next:
/// after an underrun it is primed again, and when the quantum has shrunk the surplus is dropped, so that the round
/// trip comes back down. The plug-in moves no more than four periods in a cycle, so the streams open again with
/// larger periods while the quantum is large, and with those asked for once it is small again. All of this changes
/// the round trip, and so the latencies are the delays that the two streams report as they run, averaged over a
/// fraction of a second, and not what the sizes would suggest.
class DAlsaDuplexDevice : public DSoundServerDevice {
public:
    /// `pcm` is ALSA's name for the device, such as "default" or "pipewire"; `name` is the user's.
    DAlsaDuplexDevice(std::string pcm, std::string name);
    ~DAlsaDuplexDevice() override;

    void Open(float sampleRate, int bufferSize) override;
    bool IsOpen() const override { return mStreams && !mBroken; }

    void Start(DAudioDeviceCallback& callback) override;
    void Stop() override;

private:
    struct Streams;
    /// What the streams' delays and the ring have been over the last window of periods.
    struct Window {
        int64_t inputDelays = 0;
        int64_t outputDelays = 0;
        int periods = 0;
        int64_t leastQueued = INT64_MAX;
        int64_t largestQuantum = 0;
        /// When the thread, having found less than a period captured, was woken by the server's next cycle.
        int wakeUps = 0;
        std::chrono::steady_clock::time_point firstWakeUp;
        std::chrono::steady_clock::time_point lastWakeUp;
    };

    void OpenStreams(int period);
    bool StartStreams();
    bool ChangePeriod();
    void Close();
    void Run(DAudioDeviceCallback& callback);
    bool ReadPeriod();
    void WritePeriod();
    int QueuedFrames() const;
    void PrimePlayback();
    void Measure();
    void NoteWakeUp();
    int64_t CycleFrames() const;
    void Conclude();

    const std::string mPcm;
    std::unique_ptr<Streams> mStreams;
    int mAskedPeriod = 0;
    std::atomic<int> mWantedPeriod = 0;
    float mSampleRate = 0;
    int64_t mRingFrames = 0;
    std::thread mThread;
    std::atomic<bool> mStopping = false;
    std::atomic<bool> mBroken = false; // The server has gone, or refuses the streams.

    // The device's thread's.
    std::vector<float> mInterleaved;
    Window mWindow;
    int64_t mFramesToDrop = 0;
    int mQuantum = 0;  // The server's, as last measured; unknown, 0, until the streams have run.
    int mOverruns = 0; // Since the last period read.
};

} // namespace marrowfen
