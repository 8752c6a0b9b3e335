#pragma once

#include "engine/DDriverBay.h"
#include "engine/device/DAudioDevice.h"
#include "engine/device/DJuceAudioInputBay.h"
#include "engine/device/DReblocker.h"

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

    DBay* InputBay() override { return &mInputBay; }
    int FrameCount(int* minimum = nullptr, int* maximum = nullptr) const override;
    /// Ignored while running. The graph follows at the next DLooperBay::SetDriver.
    void SetFrameCount(int frames) override;
    float SampleRate() const override { return kEngineSampleRate; }
    /// The device's latency and one block; the output's also counts the wait for callbacks that are not whole blocks.
    int InputLatency() const override;
    int OutputLatency() const override;

    /// These three may be called while running.
    void SetStereoInput(bool stereo) override;
    void SetInputChannel(int index) override;
    void SetOutputChannel(int pair) override;

    /// Opens the device again if Stop has closed it, keeping the chosen channels. Throws as SetDevice does.
    void Run() override;
    void Stop() override;
    bool HasLostDevice() override;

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
    void Close();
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
    int mSilentChecks = 0;

    std::atomic<int> mBufferSize = 0;
    std::atomic<int> mMinimumBufferSize = 64;
    std::atomic<int> mMaximumBufferSize = 4096;
    std::atomic<int> mInputLatency = 0;
    std::atomic<int> mOutputLatency = 0;
    std::atomic<bool> mRunning = false;
    std::atomic<bool> mDeviceStopped = false;
    std::atomic<uint64_t> mCallbackMark = 0; // Rises as a callback begins and as it ends, so it is odd inside one.
    std::atomic<int64_t> mFramesDelivered = 0;
    std::atomic<bool> mSoundServer = false;

    // The audio thread's.
    DReblocker mReblocker;
    float* const* mBlockOutputs = nullptr;
    int mBlockOutputCount = 0;
    bool mRefusalReported = false;
};

} // namespace marrowfen
