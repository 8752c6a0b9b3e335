#include "app/DPivaneApp.h"

#include "app/Settings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "effects/vst/DVSTEffectBay.h"
#include "engine/DLooperBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "network/ServiceAddresses.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"

namespace marrowfen {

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
        mInputPreset.Changed();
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

} // namespace marrowfen
