// How the application answers a change of the values that it observes: the about box, the sign-in and input
// monitoring.

#include "app/DValueReactions.h"

#include "app/DPivaneApp.h"
#include "app/Settings.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "engine/DLooperBay.h"
#include "network/ServiceAddresses.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"

namespace marrowfen {

DValueReactions::DValueReactions(DAppSteps& steps, DJobPoster& poster, DLooper& mainLoop, DAudioGraph& graph,
                                 const DRunState& run, DStringNode& about, DCollaborationTrackerClient* const& tracker)
    : mSteps(steps), mPoster(poster), mMainLoop(mainLoop), mGraph(graph), mRun(run), mAbout(about), mTracker(tracker)
{
}

void DValueReactions::AboutChanged(const std::string& value)
{
    // Putting the value back is itself a change; this test keeps it from being answered with
    // another.
    if (value != kAboutOff)
        mAbout.SetValue(kAboutOff);
}

void DValueReactions::OfferMonitorIcons(bool loggedIn)
{
    // The tracker is only followed when signed in.
    const std::string icon = loggedIn ? UserIconUrl(mTracker->UserName()) : DRiffLayerBay::kDefaultIcon;
    DControlStringNode& node = *mGraph.monitor->GetIconNode();
    // The choices are replaced before the value, so that the user's icon, then the only choice, is
    // already on offer when it is selected.
    node.SetChoices(loggedIn ? std::vector{icon} : DRiffLayerBay::StockIcons());
    node.SetValue(icon);
}

void DValueReactions::InputMonitorChanged(const DMessagePtr& notice)
{
    // During the launch the same notice comes back each tick. Afterwards it is posted as a job if
    // the looper runs, and otherwise dropped.
    if (mRun.launching)
        mSteps.RetryOnNextTick(notice);
    else if (mGraph.looper->IsRunning())
        mPoster.PostJob(mMainLoop, &DPivaneApp::RemoteSetInputMonitoring, notice);
}

} // namespace marrowfen
