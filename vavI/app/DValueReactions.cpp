// How the application answers a change of the values that it observes: the about box, the sign-in, input monitoring,
// and the audio device's channels and names.

#include "app/DValueReactions.h"

#include "app/DPivaneApp.h"
#include "app/Settings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "engine/DLooperBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "network/ServiceAddresses.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"

#include <utility>

namespace marrowfen {

DValueReactions::DValueReactions(DAppSteps& steps, DJobPoster& poster, DLooper& mainLoop, DAudioGraph& graph,
                                 const DRunState& run, DStringNode& about, DControlStringNode& inputChannel,
                                 DCollaborationTrackerClient* const& tracker, SwitchDevice switchDevice)
    : mSteps(steps),
      mPoster(poster),
      mMainLoop(mainLoop),
      mGraph(graph),
      mRun(run),
      mAbout(about),
      mInputChannel(inputChannel),
      mTracker(tracker),
      mSwitchDevice(std::move(switchDevice))
{
}

void DValueReactions::AboutChanged(const std::string& value)
{
    if (value != kAboutOff)
        mAbout.SetValue(kAboutOff);
}

void DValueReactions::OfferMonitorIcons(bool loggedIn)
{
    const std::string icon = loggedIn ? UserIconUrl(mTracker->UserName()) : DRiffLayerBay::kDefaultIcon;
    DControlStringNode& node = *mGraph.monitor->GetIconNode();
    node.SetChoices(loggedIn ? std::vector{icon} : DRiffLayerBay::StockIcons());
    node.SetValue(icon);
}

void DValueReactions::InputMonitorChanged(const DMessagePtr& notice)
{
    if (mRun.launching)
        mSteps.RetryOnNextTick(notice);
    else if (mGraph.looper->IsRunning())
        mPoster.PostJob(mMainLoop, &DPivaneApp::RemoteSetInputMonitoring, notice);
}

void DValueReactions::StereoChanged(const std::string& value)
{
    DJuceAudioBay* device = mGraph.device.get();
    if (!device)
        return;
    device->SetStereoInput(value == kSwitchOn);
    StoreSetting(kPrefInputStereo, value);
    mInputChannel.SetChoices(device->GetInputChannelNames());
    mInputChannel.SetIndex(device->GetInputChannel());
}

void DValueReactions::InputChannelChanged()
{
    if (!mGraph.device)
        return;
    mGraph.device->SetInputChannel(mInputChannel.GetIndex());
    StoreSetting(kPrefInputChannel, mInputChannel.GetIndex());
}

void DValueReactions::DeviceChosen(const DControlStringNode& node, const char* preference, const std::string& name)
{
    // A device that will not open is not stored: the next launch would only fail on it again.
    if (name.empty() || (!node.Equals(name) && !mSwitchDevice(name)))
        return;
    StoreSetting(preference, name);
}

} // namespace marrowfen
