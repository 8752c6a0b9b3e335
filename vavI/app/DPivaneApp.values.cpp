#include "app/DPivaneApp.h"

#include "app/Settings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "effects/vst/DVSTEffectBay.h"
#include "engine/DLooperBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "network/ServiceAddresses.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/MainLoop.h"

namespace marrowfen {

namespace {

/// Turning a knob changes the input preset many times a second; it is written when the knob has rested this long.
constexpr int kInputPresetDelayTicks = kTicksPerSecond / 2;

std::string InputPresetPath()
{
    return DPivaneApp::GetEffectPresetFolder() + "FretgroveInputPreset.dat";
}

void RemoveItemsUnder(DMessage& message, const std::string& path)
{
    std::vector<std::string> keys;
    for (const auto& [key, item] : message.Items())
        if (key.starts_with(path + "."))
            keys.push_back(key);
    for (const std::string& key : keys)
        message.RemoveItem(key);
}

} // namespace

void DPivaneApp::TargetValueChanged(const DMessagePtr& notice)
{
    if (mRun.quitting)
        return DebugTrace("APPLICATION: HANDLE DISMISSED VALUECHANGED TEARDOWN\n");

    std::string value;
    const auto isAbout = [&](const DNode* node) { return node && notice->GetString(node->Path(), value); };

    if (isAbout(&AboutNode()))
        AboutChanged(value);
    else if (mTracker && isAbout(&mTracker->AuthenticatedNode()))
        OfferMonitorIcons(value == DCollaborationTrackerClient::kTrue);
    else if (isAbout(&mInputMonitor))
        InputMonitorChanged(notice);
    else if (mWindow && isAbout(mWindow->EffectEditNode()))
        EffectEditChanged(value);
    else if (isAbout(DRiffBridge::Connected()))
        mConnections.SyncStepAnnounced(value, notice);
    else if (isAbout(&mStereo))
        StereoChanged(value);
    else if (isAbout(&mInputChannel))
        InputChannelChanged();
    else if (isAbout(&mOutputChannel))
        StoreSetting(kPrefOutputChannel, mOutputChannel.GetIndex());
    else if (isAbout(&mInputDevice))
        DeviceChosen(mInputDevice, kPrefInputDeviceName, value);
    else if (isAbout(&mOutputDevice))
        DeviceChosen(mOutputDevice, kPrefDeviceName, value);
    else if (isAbout(mGraph.monitor.get()) || isAbout(mGraph.amp.get()))
        InputPresetChanged();
}

/// The node works like a push button.
void DPivaneApp::AboutChanged(const std::string& value)
{
    if (value != kAboutOff)
        AboutNode().SetValue(kAboutOff);
}

/// In Jamlace a musician's layers carry their own picture.
void DPivaneApp::OfferMonitorIcons(bool loggedIn)
{
    const std::string icon = loggedIn ? UserIconUrl(mTracker->UserName()) : DRiffLayerBay::kDefaultIcon;
    DControlStringNode& node = *mGraph.monitor->GetIconNode();
    node.SetChoices(loggedIn ? std::vector{icon} : DRiffLayerBay::StockIcons());
    node.SetValue(icon);
}

void DPivaneApp::InputMonitorChanged(const DMessagePtr& notice)
{
    if (mRun.launching)
        mSteps.RetryOnNextTick(notice);
    else if (mGraph.looper->IsRunning())
        PostJob(*this, &DPivaneApp::RemoteSetInputMonitoring, notice);
}

/// There is no point in editing effects that cannot be heard.
void DPivaneApp::EffectEditChanged(const std::string& value)
{
    if (value == kSwitchOn && mInputMonitor.Equals(kSwitchOff))
        mInputMonitor.SetValue(kSwitchOn);
}

void DPivaneApp::StereoChanged(const std::string& value)
{
    DJuceAudioBay* device = mGraph.device.get();
    if (!device)
        return;
    device->SetStereoInput(value == kSwitchOn);
    StoreSetting(kPrefInputStereo, value);
    mInputChannel.SetChoices(device->GetInputChannelNames());
    mInputChannel.SetIndex(device->GetInputChannel());
}

void DPivaneApp::InputChannelChanged()
{
    if (!mGraph.device)
        return;
    mGraph.device->SetInputChannel(mInputChannel.GetIndex());
    StoreSetting(kPrefInputChannel, mInputChannel.GetIndex());
}

/// The audio set-up window names a device without setting the node, which is how a wish differs from a report.
void DPivaneApp::DeviceChosen(const DControlStringNode& node, const char* preference, const std::string& name)
{
    // A device that will not open is not stored: the next launch would only fail on it again.
    if (name.empty() || (!node.Equals(name) && !SwitchDevice(name)))
        return;
    StoreSetting(preference, name);
}

void DPivaneApp::InputPresetChanged()
{
    // A suspended layer reports no effects, and would overwrite the ones kept for it.
    if (!mGraph.monitor->IsSuspended())
        mInputPresetDueIn = kInputPresetDelayTicks;
}

void DPivaneApp::SaveInputPresetOnceSettled()
{
    if (mInputPresetDueIn > 0 && --mInputPresetDueIn == 0)
        SaveInputPreset();
}

void DPivaneApp::SaveInputPreset()
{
    mInputPresetDueIn = 0;
    if (mGraph.monitor->IsSuspended())
        return;
    mInputPreset = MakeMessage(kMsgReadState);
    mGraph.monitor->WriteLayerSettings(mInputPreset, true, mTracker && !mTracker->IsAuthenticated());
    mGraph.amp->WriteMeta(mInputPreset);
    try {
        WriteMessageFile(InputPresetPath(), mInputPreset);
    } catch (const DException& error) {
        DException::Report(error);
    }
}

void DPivaneApp::RestoreInputMonitor(const DMessagePtr& settings, bool withAmp)
{
    if (mInputMonitor.Equals(kSwitchOn))
        return;
    try {
        mInputPreset = DPath::Exists(InputPresetPath()) ? ReadMessageFile(InputPresetPath()) : nullptr;
    } catch (const DException& error) {
        DException::Report(error);
    }
    if (mInputPreset && !withAmp)
        RemoveItemsUnder(*mInputPreset, mGraph.amp->Path());
    mInputMonitor.SetValue(kSwitchOn);
    if (!mInputPreset)
        return;
    if (withAmp)
        mGraph.amp->ReadState(settings);
    mGraph.amp->ReadMeta(mInputPreset);
    mAmpWasBypassed = !mGraph.amp->IsSwitchedOn();
}

} // namespace marrowfen
