#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <string>

namespace marrowfen {

class DAppSteps;
class DCollaborationTrackerClient;
class DJobPoster;
class DLooper;
class DStringNode;
struct DAudioGraph;
struct DRunState;

/// What the application does when a value that it observes changes, for the values whose answer is more than a line:
/// the about box, the sign-in's icons and input monitoring. The audio device's owner answers for its channels and
/// names. Main thread.
class DValueReactions {
public:
    /// Input monitoring changes in a job on the main loop. The tracker is borrowed as the application holds it.
    DValueReactions(DAppSteps& steps, DJobPoster& poster, DLooper& mainLoop, DAudioGraph& graph, const DRunState& run,
                    DStringNode& about, DCollaborationTrackerClient* const& tracker);

    /// The node works like a push button.
    void AboutChanged(const std::string& value);
    /// In Jamlace a musician's layers carry their own picture.
    void OfferMonitorIcons(bool loggedIn);
    void InputMonitorChanged(const DMessagePtr& notice);

private:
    DAppSteps& mSteps;
    DJobPoster& mPoster;
    DLooper& mMainLoop;
    DAudioGraph& mGraph;
    const DRunState& mRun;
    DStringNode& mAbout;
    DCollaborationTrackerClient* const& mTracker;
};

} // namespace marrowfen
