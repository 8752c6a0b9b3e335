#include "app/DAudioDeviceOwner.h"

#include "app/AppMessages.h"
#include "app/DAppSteps.h"
#include "app/DAudioGraph.h"
#include "app/Settings.h"
#include "engine/DLooperBay.h"
#include "engine/DTestDriverBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/parameters/DControlStringNode.h"
#include "foundation/parameters/ParameterKeys.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"

#include <utility>

namespace marrowfen {

namespace {

constexpr int kDefaultBlockFrames = 1024;
/// A sound server buffers a few times what it is asked for each way; on PipeWire this gives a round trip of 23 ms.
constexpr int kSoundServerFrames = 128;
constexpr char kDeviceErrorTitle[] = "Audio Device Error";

/// A musician who has just been told why the device that they chose will not open is not told a second time when the
/// one before it will not open again either: the log keeps the reason.
enum class Failure { Reported, Logged };

bool TrySelect(DJuceAudioBay& device, const std::string& name, Failure failure = Failure::Reported)
{
    try {
        return device.SelectDeviceByName(name) && device.GetDeviceName() == name;
    } catch (const DException& error) {
        if (failure == Failure::Reported)
            DException::Report(error);
        else
            DException::Log(error);
        return false;
    }
}

/// Of the stored choices, the one that still holds on another device.
DMessage StereoChoiceOf(const DMessage& settings)
{
    DMessage kept;
    kept.SetString(kPrefInputStereo, settings.StringOr(kPrefInputStereo, kSwitchOn));
    return kept;
}

} // namespace

DAudioDeviceOwner::DAudioDeviceOwner(DAudioGraph& graph, DAppSteps& steps, Choices choices,
                                     const std::unique_ptr<DJuceAudioSetupWindow>& audioSetup,
                                     MayReplaceDriver mayReplaceDriver)
    : mGraph(graph),
      mSteps(steps),
      mChoices(choices),
      mAudioSetupWindow(audioSetup),
      mMayReplaceDriver(std::move(mayReplaceDriver))
{
}

DJuceAudioBay* DAudioDeviceOwner::Device() const
{
    return mGraph.device.get();
}

void DAudioDeviceOwner::InstallDriverBay(bool restart)
{
    DebugLog("INSTALLING AUDIO DRIVER BAY\n");
    try {
        InstallDevice();
    } catch (...) {
        DException::Log(DException::FromCurrent());
        mGraph.RemoveDriver();
        return UseSilentDriver(restart);
    }
    if (restart)
        StartAudio();
}

void DAudioDeviceOwner::InstallDevice()
{
    const DMessagePtr settings = UserSettings();
    const std::string name = settings->StringOr(kPrefDeviceName);
    const int frames = settings->Int32Or(kPrefBufferSize, 0);
    // Whatever device was waited for, the choice is made afresh.
    mDeviceWatch.Stop();

    auto device = std::make_unique<DJuceAudioBay>("juceaudiobay");
    device->SetFrameCount(frames > 0 ? frames : kDefaultBlockFrames);
    device->Setup();
    OpenDevice(*device, name);
    // The device opens again at the new size when it starts.
    if (frames <= 0 && device->IsSoundServer())
        device->SetFrameCount(kSoundServerFrames);

    // The stored channels mean nothing on another device. A user who has never chosen one is still on the same.
    const bool sameDevice = name.empty() || name == device->GetDeviceName();
    ApplyChannelSettings(*device, sameDevice ? *settings : DMessage());
    // The chosen device may only be waiting for its server to start, and the default plays meanwhile.
    if (!sameDevice)
        WatchForDevice(name, DJackDeviceWatch::Start::AfterAChange);

    mGraph.device = std::move(device);
    mGraph.AttachDriver(*mGraph.device);
}

/// Having no device is a state of affairs; having one that cannot be used needs explaining. A default that will not
/// open is the first kind: its sound server has not started yet, the program plays silently and the watch takes the
/// default up when it comes.
void DAudioDeviceOwner::OpenDevice(DJuceAudioBay& device, const std::string& name)
{
    try {
        if (device.SelectDeviceByName(name))
            return;
    } catch (const DException& error) {
        if (name.empty())
            throw;
        mSteps.SendToSelf(
            MakeMessage(kMsgShowMessage, {{kKeyTitle, kDeviceErrorTitle}, {kKeyContents, error.Message()}}));
        // In silent mode there is no audio set-up to choose another device in, so the default gets its turn.
        if (!device.SelectDeviceByName({}))
            throw;
        return;
    }
    throw DException("No Audio Device found");
}

/// The bay itself stays, since the audio set-up window is showing it.
bool DAudioDeviceOwner::SwitchDevice(const std::string& name)
{
    if (!mGraph.device)
        return false;
    DJuceAudioBay& device = *mGraph.device;
    const std::string former = device.GetDeviceName();
    StopLooperBay();
    mSteps.StopTransports();

    const bool switched = TrySelect(device, name);
    if (switched)
        mDeviceWatch.Stop();
    else
        TrySelect(device, former, Failure::Logged);
    ApplyChannelSettings(device, switched ? StereoChoiceOf(*UserSettings()) : *UserSettings());
    mGraph.looper->SetDriver(&device);
    return switched;
}

void DAudioDeviceOwner::StereoChosen(const std::string& value)
{
    DJuceAudioBay* device = mGraph.device.get();
    if (!device)
        return;
    device->SetStereoInput(value == kSwitchOn);
    StoreSetting(kPrefInputStereo, value);
    mChoices.inputChannel.SetChoices(device->GetInputChannelNames());
    mChoices.inputChannel.SetIndex(device->GetInputChannel());
}

void DAudioDeviceOwner::InputChannelChosen()
{
    if (!mGraph.device)
        return;
    mGraph.device->SetInputChannel(mChoices.inputChannel.GetIndex());
    StoreSetting(kPrefInputChannel, mChoices.inputChannel.GetIndex());
}

void DAudioDeviceOwner::OutputChannelChosen()
{
    StoreSetting(kPrefOutputChannel, mChoices.outputChannel.GetIndex());
}

void DAudioDeviceOwner::DeviceChosen(const DControlStringNode& node, const char* preference, const std::string& name)
{
    // A device that will not open is not stored: the next launch would only fail on it again.
    if (name.empty() || (!node.Equals(name) && !SwitchDevice(name)))
        return;
    StoreSetting(preference, name);
}

/// Channels that were never chosen on this device stay as the device chose them on opening.
void DAudioDeviceOwner::ApplyChannelSettings(DJuceAudioBay& device, const DMessage& settings)
{
    const std::string stereo = settings.StringOr(kPrefInputStereo, kSwitchOn);
    device.SetStereoInput(stereo == kSwitchOn);
    device.SetInputChannel(settings.Int32Or(kPrefInputChannel, device.GetInputChannel()));
    const int output = settings.Int32Or(kPrefOutputChannel, device.GetOutputChannel() / 2);
    device.SetOutputChannel(output);

    mChoices.inputDevice.SetChoices(device.GetDeviceNames());
    mChoices.outputDevice.SetChoices(device.GetDeviceNames());
    mChoices.inputChannel.SetChoices(device.GetInputChannelNames());
    mChoices.outputChannel.SetChoices(device.GetOutputChannelNames());
    mChoices.inputChannel.SetIndex(device.GetInputChannel());
    mChoices.outputChannel.SetIndex(output);
    mChoices.stereo.SetValue(stereo);
}

void DAudioDeviceOwner::UseSilentDriver(bool restart)
{
    DebugLog("USING SILENT DRIVER\n");
    mGraph.silentDriver = std::make_unique<DTestDriverBay>("testdriverbay");
    mGraph.silentDriver->SetFrameCount(kDefaultBlockFrames);
    mGraph.silentDriver->SetPacedByClock(true);
    mGraph.AttachDriver(*mGraph.silentDriver);
    if (restart)
        StartAudio();
    // The device that is listed already would not open, and would only fail again.
    WatchForDevice(UserSettings()->StringOr(kPrefDeviceName), DJackDeviceWatch::Start::AfterAChange);
}

/// Nothing plays on without a device, so the transport must not look as though it did.
void DAudioDeviceOwner::OnAudioDeviceLost()
{
    mSteps.StopTransports();
    if (mGraph.device)
        WatchForDevice(mGraph.device->GetDeviceName(), DJackDeviceWatch::Start::Now);
}

void DAudioDeviceOwner::WatchForDevice(const std::string& name, DJackDeviceWatch::Start start)
{
    mDeviceWatch.LookFor(name, start, [this, name] {
        mSteps.SendToSelf(MakeMessage(kMsgAudioDeviceBack, {{kKeyDeviceName, name}}));
    });
}

void DAudioDeviceOwner::OnAudioDeviceBack(const DMessagePtr& message)
{
    // The driver is not replaced under a render, nor under a job that builds or replaces the song.
    if (!mMayReplaceDriver())
        return mSteps.RetryOnNextTick(message);
    mDeviceWatch.Stop();
    DebugLog("AUDIO DEVICE BACK\n");
    if (!mGraph.device) {
        RemoveDriverBay();
        return InstallDriverBay(true);
    }

    const DJuceAudioBay& device = *mGraph.device;
    const std::string name = message->StringOr(kKeyDeviceName);
    const DMessagePtr settings = UserSettings();
    if (!device.IsRunning() && device.GetDeviceName() == name)
        ReopenDevice(name, ChannelsOf(device));
    // Unless the musician has chosen another device in the audio set-up meanwhile.
    else if (device.GetDeviceName() != name && settings->StringOr(kPrefDeviceName) == name)
        ReopenDevice(name, *settings);
}

DMessage DAudioDeviceOwner::ChannelsOf(const DJuceAudioBay& device)
{
    DMessage channels;
    channels.SetString(kPrefInputStereo, device.IsStereoInput() ? kSwitchOn : kSwitchOff);
    channels.SetInt32(kPrefInputChannel, device.GetInputChannel());
    channels.SetInt32(kPrefOutputChannel, device.GetOutputChannel() / 2);
    return channels;
}

/// On a new client of that device, with those channels, or else on the device that played until now. The bay itself
/// stays, since the audio set-up window may be showing it.
void DAudioDeviceOwner::ReopenDevice(const std::string& name, const DMessage& channels)
{
    DJuceAudioBay& device = *mGraph.device;
    const std::string former = device.GetDeviceName();
    StopLooperBay();
    mSteps.StopTransports();
    if (!OpenAfresh(device, name) && (former == name || !OpenAfresh(device, former)))
        return WatchForDevice(name, DJackDeviceWatch::Start::AfterAChange);
    if (device.GetDeviceName() != name)
        WatchForDevice(name, DJackDeviceWatch::Start::AfterAChange);

    ApplyChannelSettings(device, device.GetDeviceName() == name ? channels : DMessage());
    // The server may have come back at another size.
    mGraph.looper->SetDriver(&device);
    StartAudio();
    if (mAudioSetupWindow)
        mAudioSetupWindow->RefreshControls();
}

/// Lists the devices again, since the device's server may have started since, and opens that one.
bool DAudioDeviceOwner::OpenAfresh(DJuceAudioBay& device, const std::string& name)
{
    try {
        device.Setup();
        device.SelectDeviceByName(name);
        return true;
    } catch (const DException& error) {
        DException::Log(error);
        mSteps.SendToSelf(
            MakeMessage(kMsgShowMessage, {{kKeyTitle, kDeviceErrorTitle}, {kKeyContents, error.Message()}}));
        return false;
    }
}

void DAudioDeviceOwner::StartAudio()
{
    if (mGraph.looper->IsRunning()) {
        DebugLog("AUDIO ALREADY RUNNING\n");
        StopLooperBay();
    }
    DebugLog("STARTING AUDIO\n");
    try {
        mGraph.looper->Run();
        return;
    } catch (...) {
        DException::Log(DException::FromCurrent());
    }
    RecoverFromFailedStart();
}

void DAudioDeviceOwner::RecoverFromFailedStart()
{
    const bool tryAgain =
        mSteps.AskYesOrNo(kDeviceErrorTitle, "The audio device had a an error while starting up.\n"
                                             " Press Yes to try again, or press No to use Fretgrove in silent mode.");
    RemoveDriverBay();
    if (tryAgain)
        InstallDriverBay(true);
    else
        UseSilentDriver(true);
}

void DAudioDeviceOwner::RemoveDriverBay()
{
    DebugLog("REMOVING DRIVER BAY\n");
    if (!mGraph.Driver())
        return;
    StopLooperBay();
    mSteps.StopTransports();
    mGraph.RemoveDriver();
}

void DAudioDeviceOwner::ResizeDevice(int frames)
{
    DJuceAudioBay& device = *mGraph.device;
    StopLooperBay();
    device.Stop();
    {
        // Opening a device chooses its first channels, but this is the same device with the same cables.
        const ScopeGuard keepChannels(
            [&device, input = device.GetInputChannel(), pair = device.GetOutputChannel() / 2] {
                device.SetInputChannel(input);
                device.SetOutputChannel(pair);
            });
        // If the device refuses, the graph stays set up for the old size.
        ScopeGuard keepSize([&device, former = device.FrameCount()] { device.SetFrameCount(former); });
        device.SetFrameCount(frames);
        device.SetDevice(device.GetDeviceIndex());
        keepSize.Dismiss();
    }
    mGraph.looper->SetDriver(&device);
    StoreSetting(kPrefBufferSize, frames);
}

void DAudioDeviceOwner::OnAudioSetupClosed()
{
    // Going through the node has the outputs stored.
    if (mGraph.device)
        mChoices.outputChannel.SetIndex(mGraph.device->GetOutputChannel() / 2);
    // Starting audio again when it runs would reopen the device, and the device's default connections would replace
    // those the musician has made in a patchbay.
    if (!mGraph.looper->IsRunning())
        StartAudio();
}

void DAudioDeviceOwner::StopWatching()
{
    mDeviceWatch.Stop();
}

void DAudioDeviceOwner::StopLooperBay()
{
    if (mGraph.looper && mGraph.looper->IsRunning())
        mGraph.looper->StopAudio();
}

} // namespace marrowfen
