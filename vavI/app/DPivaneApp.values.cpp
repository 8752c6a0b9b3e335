/*
 * Routes each value-changed notice to the part of the application that reacts to it. The handler
 * looks up the paths of the nodes it knows in the notice, one after another, and acts on the first
 * that is found. The rest are then not tried, so one notice has one reaction at most.
 */
#include "app/DPivaneApp.h"

#include "app/Settings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/DebugLog.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/main/DPivaneWindow.h"

namespace marrowfen {

void DPivaneApp::TargetValueChanged(const DMessagePtr& notice)
{
    if (mRun.quitting)
        return DebugTrace("APPLICATION: HANDLE DISMISSED VALUECHANGED TEARDOWN\n");

    std::string value;
    // Fills value as a side effect when the node is found, and the branches below pass that on. A
    // null node never matches, so a missing monitor or amp does no harm.
    const auto isAbout = [&](const DNode* node) { return node && notice->GetString(node->Path(), value); };

    if (isAbout(&AboutNode()))
        mValueReactions.AboutChanged(value);
    else if (mTracker && isAbout(&mTracker->AuthenticatedNode()))
        mValueReactions.OfferMonitorIcons(value == DCollaborationTrackerClient::kTrue);
    else if (isAbout(&mInputMonitor))
        mValueReactions.InputMonitorChanged(notice);
    else if (mWindow && isAbout(mWindow->EffectEditNode()))
        EffectEditChanged(value);
    else if (isAbout(DRiffBridge::Connected()))
        mConnections.SyncStepAnnounced(value, notice);
    else if (isAbout(&mStereo))
        mAudio.StereoChosen(value);
    else if (isAbout(&mInputChannel))
        mAudio.InputChannelChosen();
    else if (isAbout(&mOutputChannel))
        mAudio.OutputChannelChosen();
    else if (isAbout(&mInputDevice))
        mAudio.DeviceChosen(mInputDevice, kPrefInputDeviceName, value);
    else if (isAbout(&mOutputDevice))
        mAudio.DeviceChosen(mOutputDevice, kPrefDeviceName, value);
    else if (isAbout(mGraph.monitor.get()) || isAbout(mGraph.amp.get()))
        mInputPreset.Changed();
}

/// There is no point in editing effects that cannot be heard.
void DPivaneApp::EffectEditChanged(const std::string& value)
{
    // Only turning editing on matters here; turning it off leaves the monitor as it is.
    if (value == kSwitchOn && mInputMonitor.Equals(kSwitchOff))
        mInputMonitor.SetValue(kSwitchOn);
}

} // namespace marrowfen
