#pragma once

#include "engine/device/DJackDeviceWatch.h"
#include "foundation/DMessage.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"

#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DControlStringNode;
class DJuceAudioBay;
struct DAudioGraph;

/// The one part that chooses the audio device, opens it, opens it again at a size asked for or at the one that its
/// server comes back with, hears that it is lost and takes it up again: the window (as its DAudioDeviceHost), the
/// commands and the application's reactions to the device's nodes ask it. It puts the device or the silent driver into
/// the graph, and starts and stops the engine on it. The main thread or a job, one at a time.
class DAudioDeviceOwner : public DAudioDeviceHost {
public:
    /// The application's nodes that show the device's names and channels.
    struct Choices {
        DControlStringNode& inputDevice;
        DControlStringNode& outputDevice;
        DControlStringNode& inputChannel;
        DControlStringNode& outputChannel;
        DControlStringNode& stereo;
    };
    /// Whether the driver may be replaced now: not under a render, nor under a job that builds or replaces the song.
    using MayReplaceDriver = std::function<bool()>;

    /// The audio set-up window is borrowed as the application holds it.
    DAudioDeviceOwner(DAudioGraph& graph, DAppSteps& steps, Choices choices,
                      const std::unique_ptr<DJuceAudioSetupWindow>& audioSetup, MayReplaceDriver mayReplaceDriver);

    /// Null in silent mode.
    DJuceAudioBay* Device() const;
    /// Starts or restarts the engine; asks what to do when the device fails.
    void StartAudio();
    void StopLooperBay();
    /// Installs the device that the preferences name, or else the silent driver.
    void InstallDriverBay(bool restart);
    void UseSilentDriver(bool restart);
    void RemoveDriverBay();
    /// The musician's choices on the device's nodes.
    void StereoChosen(const std::string& value);
    void InputChannelChosen();
    void OutputChannelChosen();
    /// The audio set-up window names a device without setting the node, which is how a wish differs from a report.
    void DeviceChosen(const DControlStringNode& node, const char* preference, const std::string& name);
    /// Stops the transports where they were, and looks out for the device's return.
    void OnAudioDeviceLost();
    /// Opens the device that the watch saw come, unless the musician has chosen another meanwhile.
    void OnAudioDeviceBack(const DMessagePtr& message);
    /// Stores the outputs that the window set on the device, and starts audio again if a new device or size stopped it.
    void OnAudioSetupClosed();
    /// Ends any look for a device, before the program is taken down.
    void StopWatching();
    void ResizeDevice(int frames) override;

private:
    void InstallDevice();
    /// Leaves audio stopped. When the device will not open, says why and stays on the old one.
    bool SwitchDevice(const std::string& name);
    void OpenDevice(DJuceAudioBay& device, const std::string& name);
    void ApplyChannelSettings(DJuceAudioBay& device, const DMessage& settings);
    void RecoverFromFailedStart();
    /// Until the device is back, if it is a device that the watch can see come.
    void WatchForDevice(const std::string& name, DJackDeviceWatch::Start start);
    static DMessage ChannelsOf(const DJuceAudioBay& device);
    void ReopenDevice(const std::string& name, const DMessage& channels);
    bool OpenAfresh(DJuceAudioBay& device, const std::string& name);

    DAudioGraph& mGraph;
    DAppSteps& mSteps;
    const Choices mChoices;
    const std::unique_ptr<DJuceAudioSetupWindow>& mAudioSetupWindow;
    const MayReplaceDriver mMayReplaceDriver;
    DJackDeviceWatch mDeviceWatch;
};

} // namespace marrowfen
