#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <string>

namespace marrowfen {

class DAppSteps;
class DCollaborationTrackerClient;
class DControlStringNode;
class DJobPoster;
class DLooper;
class DStringNode;
struct DAudioGraph;
struct DRunState;

/// What the application does when a value that it observes changes, for the values whose answer is more than a line:
/// the about box, the sign-in's icons, input monitoring, and the audio device's channels and names. Main thread.
class DValueReactions {
public:
    /// Leaves audio stopped. When the device will not open, says why, stays on the old one and answers false.
    using SwitchDevice = std::function<bool(const std::string& name)>;

    /// Input monitoring changes in a job on the main loop. The tracker is borrowed as the application holds it.
    DValueReactions(DAppSteps& steps, DJobPoster& poster, DLooper& mainLoop, DAudioGraph& graph, const DRunState& run,
                    DStringNode& about, DControlStringNode& inputChannel, DCollaborationTrackerClient* const& tracker,
                    SwitchDevice switchDevice);

    /// The node works like a push button.
    void AboutChanged(const std::string& value);
    /// In Jamlace a musician's layers carry their own picture.
    void OfferMonitorIcons(bool loggedIn);
    void InputMonitorChanged(const DMessagePtr& notice);
    void StereoChanged(const std::string& value);
    void InputChannelChanged();
    /// The audio set-up window names a device without setting the node, which is how a wish differs from a report.
    void DeviceChosen(const DControlStringNode& node, const char* preference, const std::string& name);

private:
    DAppSteps& mSteps;
    DJobPoster& mPoster;
    DLooper& mMainLoop;
    DAudioGraph& mGraph;
    const DRunState& mRun;
    DStringNode& mAbout;
    DControlStringNode& mInputChannel;
    DCollaborationTrackerClient* const& mTracker;
    const SwitchDevice mSwitchDevice;
};

} // namespace marrowfen
