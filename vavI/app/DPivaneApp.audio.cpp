#include "app/DPivaneApp.h"

#include "app/Settings.h"
#include "effects/vst/DVSTEffectBay.h"
#include "engine/DLooperBay.h"
#include "foundation/DebugLog.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

namespace {

constexpr char kPrefTailLength[] = "TailLength";
constexpr int64_t kDefaultTailLength = 44100;

} // namespace

void DPivaneApp::ConfigureBays()
{
    DebugLog("CONFIGURING BAYS\n");
    mGraph.BuildEnds(*this);

    // A trial run, so that a device that will not start is dealt with before anything is built on it.
    mAudio.InstallDriverBay(true);
    mAudio.StopLooperBay();

    mGraph.BuildStudio(UserSettings()->Int64Or(kPrefTailLength, kDefaultTailLength));
    mGraph.looper->AddObserver(this);
    mGraph.switcher->AddObserver(this);
    mGraph.monitor->AddObserver(this);
    mGraph.amp->AddObserver(this);

    mGraph.looper->RunMessageLoop();
    DebugLog("BAYS CONFIGURED\n");
}

} // namespace marrowfen
