#pragma once

#include "engine/DBay.h"

#include <chrono>

namespace marrowfen {

/// A bay that decides when blocks are computed: between Run and Stop its thread calls ProcessBlock.
///
/// What a subclass leaves out of Setup, the frame count, the sample rate, Run and Stop throws "not implemented". A
/// subclass calls LeaveEngine first in its destructor.
class DDriverBay : public DBay {
public:
    explicit DDriverBay(std::string_view name);
    DDriverBay(const DDriverBay& other);
    ~DDriverBay() override;

    virtual void Setup();
    /// The bay that delivers the device's input, or null.
    virtual DBay* InputBay() { return nullptr; }
    /// The frames of a block, and the range that the driver accepts.
    virtual int FrameCount(int* minimum = nullptr, int* maximum = nullptr) const;
    /// The frames of the blocks that the graph runs now, which a device may keep below FrameCount. Any thread.
    virtual int BlockFrames() const { return FrameCount(); }
    virtual void SetFrameCount(int frames);
    virtual float SampleRate() const;
    virtual void SetSampleRate(float sampleRate);
    /// In frames.
    virtual int InputLatency() const { return 0; }
    virtual int OutputLatency() const { return 0; }
    virtual void SetStereoInput(bool /*stereo*/) {}
    /// These take a position in the list of input or output channel names.
    virtual void SetInputChannel(int /*index*/) {}
    virtual void SetOutputChannel(int /*pair*/) {}

    virtual void Run();
    /// Returns once no block is being computed. Never call it on the driver's own thread.
    virtual void Stop();
    /// Whether a driver that should be running has stopped delivering blocks. The looper bay asks several times a
    /// second, on a thread of its own.
    virtual bool HasLostDevice() { return false; }

    /// One block of the whole tree. Does nothing outside a tree. A live device gives the period in which its blocks are
    /// due, which bounds the time that the block's messages may take.
    void ProcessBlock(std::chrono::nanoseconds period = {});

    // What a device driver has found. One device serves both directions. For the thread that chooses devices.

    const std::vector<std::string>& GetDeviceNames() const { return mDevice.names; }
    int GetDeviceIndex() const { return mDevice.index; }
    /// "none" until a device is chosen.
    const std::string& GetDeviceName() const { return mDevice.name; }
    const std::vector<int>& GetBufferSizes() const { return mDevice.bufferSizes; }
    const std::vector<std::string>& GetInputChannelNames() const { return mDevice.inputChannels; }
    const std::vector<std::string>& GetOutputChannelNames() const { return mDevice.outputChannels; }
    bool IsStereoInput() const { return mDevice.stereoInput; }
    /// A position in the list of input channel names.
    int GetInputChannel() const { return mDevice.inputChannel; }
    /// The first channel of the chosen pair: twice its position in the list.
    int GetOutputChannel() const { return mOutputChannel; }

protected:
    struct DeviceChoice {
        std::vector<std::string> names;
        int index = 0;
        std::string name = "none";
        std::vector<int> bufferSizes;
        std::vector<std::string> inputChannels;
        std::vector<std::string> outputChannels;
        bool stereoInput = true;
        int inputChannel = 0;
    };

    /// Stops audio and uninstalls this driver, if it is installed.
    void LeaveEngine();

    DeviceChoice mDevice;
    std::atomic<int> mOutputChannel = 0;

private:
    friend class DLooperBay;

    void AddGauges();

    std::atomic<DLooperBay*> mInstalledIn = nullptr;
};

} // namespace marrowfen
