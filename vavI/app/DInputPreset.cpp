/*
 * Keeps the live input's effects and amp settings through two stores: a message in memory and a
 * file on disk. Changes start a countdown that ends in a save; restoring fills the message from
 * the file, and the start of monitoring consumes it. A separate flag carries the amp's on or off
 * state between bypassing and resuming.
 */
#include "app/DInputPreset.h"

#include "app/DAudioGraph.h"
#include "app/DPivaneApp.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/DStringNode.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "windowing/MainLoop.h"

namespace marrowfen {

namespace {

/// Turning a knob changes the input preset many times a second; it is written when the knob has rested this long.
constexpr int kInputPresetDelayTicks = kTicksPerSecond / 2;

std::string InputPresetPath()
{
    return DPivaneApp::GetEffectPresetFolder() + "FretgroveInputPreset.dat";
}

// The added dot keeps siblings apart: for the path "a/b", "a/b.x" goes, while "a/b" itself and
// "a/b2.x" stay.
void RemoveItemsUnder(DMessage& message, const std::string& path)
{
    // Keys are gathered first, since removing items while iterating over them could invalidate the
    // loop.
    std::vector<std::string> keys;
    for (const auto& [key, item] : message.Items())
        if (key.starts_with(path + "."))
            keys.push_back(key);
    for (const std::string& key : keys)
        message.RemoveItem(key);
}

} // namespace

DInputPreset::DInputPreset(const DAudioGraph& graph, DStringNode& inputMonitor,
                           DCollaborationTrackerClient* const& tracker)
    : mGraph(graph), mInputMonitor(inputMonitor), mTracker(tracker)
{
}

void DInputPreset::Changed()
{
    // A suspended layer reports no effects, and would overwrite the ones kept for it.
    if (!mGraph.monitor->IsSuspended())
        mDueIn = kInputPresetDelayTicks;
}

void DInputPreset::SaveOnceSettled()
{
    // The count stops at 0, so one burst of changes leads to one save; each new change sets it
    // back to the full delay.
    if (mDueIn > 0 && --mDueIn == 0)
        Save();
}

void DInputPreset::Save()
{
    // Cleared before the write, so a direct save also cancels the one that was due.
    mDueIn = 0;
    if (mGraph.monitor->IsSuspended())
        return;
    mPreset = MakeMessage(kMsgReadState);
    // The last argument is true only when there is a tracker and it is not authenticated; without
    // a tracker it is false.
    mGraph.monitor->WriteLayerSettings(mPreset, true, mTracker && !mTracker->IsAuthenticated());
    mGraph.amp->WriteMeta(mPreset);
    try {
        WriteMessageFile(InputPresetPath(), mPreset);
    } catch (const DException& error) {
        DException::Report(error);
    }
}

void DInputPreset::Restore(const DMessagePtr& settings, bool withAmp)
{
    if (mInputMonitor.Equals(kSwitchOn))
        return;
    try {
        // When reading throws, the assignment never happens and the preset held before stays. A
        // missing file sets it to null.
        mPreset = DPath::Exists(InputPresetPath()) ? ReadMessageFile(InputPresetPath()) : nullptr;
    } catch (const DException& error) {
        DException::Report(error);
    }
    if (mPreset && !withAmp)
        RemoveItemsUnder(*mPreset, mGraph.amp->Path());
    // Monitoring is asked for even when there is no preset to apply.
    mInputMonitor.SetValue(kSwitchOn);
    if (!mPreset)
        return;
    if (withAmp)
        mGraph.amp->ReadState(settings);
    mGraph.amp->ReadMeta(mPreset);
    mAmpWasBypassed = !mGraph.amp->IsSwitchedOn();
}

void DInputPreset::ApplyToInput()
{
    // The exchange empties the member, so a second call does not apply the same settings over
    // later changes.
    if (const DMessagePtr preset = std::exchange(mPreset, nullptr)) {
        mGraph.monitor->ReadLayerSettings(preset);
        mGraph.amp->ReadMeta(preset);
        mAmpWasBypassed = !mGraph.amp->IsSwitchedOn();
    }
    if (!mAmpWasBypassed)
        mGraph.amp->SetBypass(false);
}

void DInputPreset::KeepChosenAmp()
{
    if (mPreset)
        RemoveItemsUnder(*mPreset, mGraph.amp->Path());
    mAmpWasBypassed = false;
}

void DInputPreset::BypassAmp()
{
    mAmpWasBypassed = !mGraph.amp->IsSwitchedOn();
    if (!mAmpWasBypassed)
        mGraph.amp->SetBypass(true);
}

} // namespace marrowfen
