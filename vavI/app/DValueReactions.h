#pragma once

#include "foundation/DMessage.h"

#include <string>

namespace marrowfen {

class DAppSteps;
class DControlStringNode;
class DPivaneApp;
struct DAudioGraph;
struct DRunState;

/// What the application does when a value that it observes changes, for the values whose answer is more than a line:
/// the about box, the sign-in's icons, input monitoring, and the audio device's channels and names. Main thread.
class DValueReactions {
public:
    DValueReactions(DPivaneApp& app, DAppSteps& steps, DAudioGraph& graph, DRunState& run);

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
    DPivaneApp& mApp;
    DAppSteps& mSteps;
    DAudioGraph& mGraph;
    DRunState& mRun;
};

} // namespace marrowfen
