#pragma once

#include "engine/DCallbackTimes.h"
#include "engine/DDriverBay.h"
#include "engine/device/DAudioDevice.h"
#include "engine/device/DJuceAudioInputBay.h"
#include "engine/device/DReblocker.h"

#include <chrono>

namespace marrowfen {

/// The driver for the computer's audio interface, whose callback thread is the audio thread. It plays its imports
/// "JuceAudiooutput1" and "JuceAudiooutput2" on the chosen pair of outputs, and delivers the chosen inputs through
/// InputBay, which must be in the tree too.
///
/// The order of use is SetFrameCount, Setup, SelectDeviceByName, DLooperBay::SetDriver, DLooperBay::Run.
class DJuceAudioBay : public DDriverBay, public DAudioDeviceCallback {
public:
    /// The block sizes worth offering the user, and their range.
    struct BufferSizeChain {
        /// Of a device's sizes, those from 128 to 4096 that are each a multiple of the one before.
        static BufferSizeChain From(const std::vector<int>& deviceSizes);

        std::vector<int> sizes;
        int minimum;
        int maximum;
    };

    explicit DJuceAudioBay(std::string_view name);
    ~DJuceAudioBay() override;

    /// Lists the devices. Throws when there is none.
    void Setup() override;
    /// Opens the device of that name, or else the first of the system's default devices that will open. False only
    /// when the list is empty.
    bool SelectDeviceByName(std::string_view name);
    /// Opens the device at that position of the list, and chooses its first outputs and its first inputs that capture.
    /// Throws, with the reason, when it will not open or will not run at the engine's rate.
    void SetDevice(int index);

    /// Whether the chosen device is ALSA's way in to a sound server.
    bool IsSoundServer() const { return mSoundServer; }
    /// False when the device runs at a size of its own, as a JACK server's clients do: opening it again at another
    /// would change nothing but the connections.
    bool LetsUsChooseTheBufferSize() const { return mSizeChoosable; }

    DBay* InputBay() override { return &mInputBay; }
    /// The largest block that the graph is set up for: the size asked of the device, or the size that it runs at if
    /// that is larger.
    int FrameCount(int* minimum = nullptr, int* maximum = nullptr) const override;
    /// The size to ask of a device that lets us choose. Ignored while running. The graph follows at the next
    /// DLooperBay::SetDriver.
    void SetFrameCount(int frames) override;
    /// The frames of the blocks that the graph runs now: those of each callback, as long as the graph has room.
    int BlockFrames() const override { return mBlockFrames; }
    /// The frames of each of the device's callbacks now, which a server may change at any time, and which may be more
    /// than the graph's blocks. Before the first callback, the size that the device opened at.
    int DeviceFrames() const { return mRunningFrames; }
    float SampleRate() const override { return kEngineSampleRate; }
    /// What the device reports, which holds its own buffers; the output's also counts the wait for whole blocks when
    /// callbacks are too large for the graph and of another size. Read again at each callback.
    int InputLatency() const override;
    int OutputLatency() const override;

    /// These three may be called while running.
    void SetStereoInput(bool stereo) override;
    void SetInputChannel(int index) override;
    void SetOutputChannel(int pair) override;

    /// Opens the device again if Stop has closed it, or at a new size, keeping the chosen channels. Throws as SetDevice
    /// does.
    void Run() override;
    /// Leaves the device open, unless it has been lost.
    void Stop() override;
    bool HasLostDevice() override;
    /// Between Run and Stop, unless the device has been lost.
    bool IsRunning() const { return mRunning; }

    /// The frames handed to the device so far.
    int64_t GetFramesDelivered() const { return mFramesDelivered; }

    void PropagateRequest() override;
    void Process() override;

    void audioDeviceIOCallback(const float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                               int frames) override;
    void audioDeviceAboutToStart() override { mDeviceStopped = false; }
    void audioDeviceStopped() override { mDeviceStopped = true; }

private:
    void OpenFirstDefault();
    void ChooseBufferSizes(const DAudioDevice& device);
    void ChooseFirstChannels(const DAudioDevice& device);
    /// The first input, or pair of inputs, that records what comes in rather than what an output plays.
    int FirstCaptureInput() const;
    void BuildInputChannelList();
    void BuildOutputChannelList();
    void Open(std::unique_ptr<DAudioDevice> device);
    void ReadLatencies(DAudioDevice& device);
    void Resume();
    void Close();
    void FollowCallbackSize(int frames);
    void FollowDeviceLatencies();
    bool KeepsTime(int frames);
    void RunBlock(const float* const* inputs, int inputCount, float* const* outputs, int outputCount);
    bool Capture(const float* const* inputs, int inputCount);
    void Play(const DAudioPort& port, int channel) const;

    DJuceAudioInputBay mInputBay{"JuceAudioInput"};
    DAudioPort mOutput1{"JuceAudiooutput1", PortDirection::Import};
    DAudioPort mOutput2{"JuceAudiooutput2", PortDirection::Import};

    // Guarded by mLock, which the audio thread never takes.
    DLock mLock{"audio device"};
    std::unique_ptr<DAudioDeviceList> mDeviceList;
    std::unique_ptr<DAudioDevice> mOpenDevice;
    std::vector<std::string> mDeviceInputs;
    std::vector<std::string> mDeviceOutputs;
    bool mDeviceChosen = false;
    uint64_t mLastCallbackMark = 0;
    int mAskedFrames = 0;                // Of the open device.
    std::atomic<int> mDeviceFrames = 0;  // What the open device delivered when it was opened.
    std::atomic<int> mRunningFrames = 0; // What it delivers now.
    int mSilentChecks = 0;
    bool mDeviceLost = false; // The last check found it gone.

    std::atomic<int> mBufferSize = 0;
    std::atomic<int> mGraphFrames = 0;
    std::atomic<int> mBlockFrames = 0;
    std::atomic<int> mMinimumBufferSize = 64;
    std::atomic<int> mMaximumBufferSize = 4096;
    std::atomic<int> mInputLatency = 0;
    std::atomic<int> mOutputLatency = 0;
    std::atomic<bool> mRunning = false;
    std::atomic<bool> mReblocking = false;
    std::atomic<DAudioDevice*> mCallbackDevice = nullptr; // The open device, for reading its latencies.
    std::atomic<bool> mDeviceStopped = false;
    std::atomic<bool> mRacing = false;       // Its callbacks came faster than its clock would allow.
    std::atomic<uint64_t> mCallbackMark = 0; // Rises as a callback begins and as it ends, so it is odd inside one.
    std::atomic<int64_t> mFramesDelivered = 0;
    std::atomic<bool> mSoundServer = false;
    std::atomic<bool> mSizeChoosable = true;
    const std::unique_ptr<DCallbackTimes> mCallbackTimes = DCallbackTimes::FromEnvironment();

    // The audio thread's.
    DReblocker mReblocker;
    std::chrono::steady_clock::time_point mLastClockCheck;
    double mClockCredit = 0; // The frames that the clock allows before the device is racing.
    int mCallbackFrames = 0;
    float* const* mBlockOutputs = nullptr;
    int mBlockOutputCount = 0;
    bool mRefusalReported = false;
};

} // namespace marrowfen
