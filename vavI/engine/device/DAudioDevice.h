#pragma once

#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

/// What DAudioDeviceList adds to the name of a JACK client, whose name ("system") says little by itself.
inline constexpr char kJackDeviceSuffix[] = " (JACK)";

/// What an audio device calls, on threads of its own.
class DAudioDeviceCallback {
public:
    virtual void audioDeviceIOCallback(const float* const* inputs, int inputCount, float* const* outputs,
                                       int outputCount, int frames) = 0;
    virtual void audioDeviceAboutToStart() = 0;
    /// Also when the device goes away, and for a moment when its routing changes.
    virtual void audioDeviceStopped() = 0;

protected:
    ~DAudioDeviceCallback() = default;
};

/// A device with both inputs and outputs. It holds the system's resources, such as a JACK client, for as long as it
/// lives; destroying it waits for a callback in progress.
class DAudioDevice {
public:
    virtual ~DAudioDevice() = default;

    virtual std::vector<std::string> InputChannelNames() const = 0;
    virtual std::vector<std::string> OutputChannelNames() const = 0;
    virtual std::vector<int> BufferSizes() const = 0;
    virtual int DefaultBufferSize() const = 0;
    /// False for a JACK client, which runs at whatever size its server has, and offers only that.
    virtual bool TakesTheBufferSizeAskedFor() const = 0;
    /// True for ALSA's way in to PipeWire or PulseAudio, which buffers a few times what it is asked for.
    virtual bool IsSoundServer() const = 0;

    /// Opens every channel. The buffer size is a wish; the rate is not. Throws with the reason for a failure.
    virtual void Open(float sampleRate, int bufferSize) = 0;
    /// False once the system has closed it, as JACK does when its server goes away.
    virtual bool IsOpen() const = 0;
    /// These describe the open device, in frames.
    virtual int CurrentBufferSize() const = 0;
    virtual int InputLatency() const = 0;
    virtual int OutputLatency() const = 0;

    virtual void Start(DAudioDeviceCallback& callback) = 0;
    /// Stops calling, once a callback in progress has returned. The device stays open, with its connections, and may
    /// start again.
    virtual void Stop() = 0;
};

/// The ALSA and JACK devices that have both inputs and outputs, as JUCE finds them at construction, and on PipeWire's
/// JACK its default devices, as one.
class DAudioDeviceList {
public:
    DAudioDeviceList();
    ~DAudioDeviceList();

    std::vector<std::string> Names() const;
    /// The positions of the devices to try when the user has chosen none, the best first.
    std::vector<int> Defaults() const;
    /// Throws when the device has gone, or its server does not answer. The list must outlive the device.
    std::unique_ptr<DAudioDevice> Create(int index) const;

private:
    /// Shared with the calls to a JACK server, which may outlive the list while the server hangs.
    struct Contents;
    std::shared_ptr<Contents> mContents;
};

} // namespace marrowfen
